#include "lib/service_inputs.h"

#include "runtime/managed_state.h"

namespace lib {

Input<const steam_api::Web*> steam_web(const Invocation& call) {
    if (call.services().steam_web == nullptr) {
        return std::unexpected(refusal(texts::state_not_managed(call.command(), "http")));
    }
    return call.services().steam_web;
}

Input<ApiKeyReader> api_key_reader(const Invocation& call) {
    const keychain::KeyStore* store = call.services().key_store;
    if (store == nullptr) {
        return std::unexpected(refusal(texts::state_not_managed(call.command(), "key_store")));
    }
    // The application's key cache; a core without one (tests of single modules) reads the store each time.
    auto cache = call.app().states().get<morvaine_api::ApiKeyCache>();
    if (!cache) {
        return ApiKeyReader([store] { return morvaine_api::ApiKeyCache(*store).get(); });
    }
    return ApiKeyReader([cache] { return morvaine_api::api_key(*cache); });
}

}  // namespace lib
