#pragma once
// What the accounts modules use of the running application, gathered in one place from the composition
// root's services and the managed states: the product service client, the Steam Web API plumbing, the key
// store and the process's key cache.

#include <memory>
#include <optional>

#include "keychain/key_store.h"
#include "lib/app_handle.h"
#include "lib/command.h"
#include "morvaine_api/api_key.h"
#include "morvaine_api/client.h"
#include "steam_api/web.h"

namespace morvaine_api {

struct Context {
    Client client;
    steam_api::Web web;
    const keychain::KeyStore& keys;
    std::shared_ptr<ApiKeyCache> key_cache;
    runtime::Runtime* runtime;  // null in tests that run without one: blocking work then runs in place
};

// None when the services lack the Steam web plumbing or the key store, or no key cache is managed.
[[nodiscard]] std::optional<Context> context(lib::AppHandle& app, const lib::Services& services);

}  // namespace morvaine_api
