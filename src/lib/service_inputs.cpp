#include "lib/service_inputs.h"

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
    return ApiKeyReader([store] { return morvaine_api::api_key(*store); });
}

}  // namespace lib
