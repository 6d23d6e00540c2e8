/*
 * Gathers a Context in one step, testing the web plumbing, key store and cache before anything is
 * dereferenced, so a returned Context holds all three.
 */
#include "morvaine_api/context.h"

#include "runtime/managed_state.h"

namespace morvaine_api {

std::optional<Context> context(lib::AppHandle& app, const lib::Services& services) {
    auto cache = app.states().get<ApiKeyCache>();
    if (services.steam_web == nullptr || services.key_store == nullptr || !cache) {
        return std::nullopt;
    }
    const steam_api::Web& web = *services.steam_web;
    return Context{Client(web.http, web.endpoints), web, *services.key_store, std::move(cache), services.runtime};
}

}  // namespace morvaine_api
