#include "play_sync/commands.h"

#include <nlohmann/json.hpp>

#include "lib/invocation.h"
#include "morvaine_api/context.h"
#include "steam_local/installed.h"

namespace play_sync {

namespace {

struct Held {
    std::shared_ptr<db::Db> db;
    morvaine_api::Context context;
};

std::optional<Held> hold(lib::AppHandle& app, const lib::Services& services) {
    auto db = app.states().get<db::Db>();
    auto context = morvaine_api::context(app, services);
    if (!db || !context) {
        return std::nullopt;
    }
    return Held{std::move(db), std::move(*context)};
}

lib::Input<Held> held_for(const lib::Invocation& call) {
    auto held = hold(call.app(), call.services());
    if (!held) {
        return std::unexpected(lib::refusal(lib::texts::state_not_managed(call.command(), "db")));
    }
    return std::move(*held);
}

}  // namespace

boost::asio::awaitable<lib::Answer> play_sync_run(lib::Invocation call) {
    auto held = held_for(call);
    if (!held) {
        co_return std::unexpected(held.error());
    }
    const Reach reach{*held->db, *held->context.key_cache, held->context.client, steam_local::installed_games,
                      held->context.runtime};
    const auto outcome = co_await run(reach);
    if (!outcome) {
        co_return std::unexpected(lib::module_failure(std::string(error_code(outcome.error()))));
    }
    co_return nlohmann::ordered_json(std::string(to_string(*outcome)));
}

boost::asio::awaitable<lib::Answer> machines_list(lib::Invocation call) {
    auto held = held_for(call);
    if (!held) {
        co_return std::unexpected(held.error());
    }
    auto list = co_await machines(*held->db, *held->context.key_cache, held->context.client);
    if (!list) {
        co_return std::unexpected(lib::module_failure(std::string(error_code(list.error()))));
    }
    co_return std::move(*list);
}

}  // namespace play_sync
