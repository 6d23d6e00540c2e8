#pragma once
// What the accounts modules use of the product web service and of Steam, gathered in one record that the
// composition root builds: the product service client, the Steam Web API plumbing, the key store, the
// process's key cache and the runtime for blocking work.

#include "keychain/async_key_store.h"
#include "keychain/key_store.h"
#include "morvaine_api/api_key.h"
#include "morvaine_api/client.h"
#include "steam_api/web.h"

namespace runtime {
class Runtime;
}

namespace morvaine_api {

// Everything it refers to outlives every call and task.
struct ProductDeps {
    Client client;
    steam_api::Web web;
    const keychain::KeyStore& keys;
    ApiKeyCache& key_cache;
    runtime::Runtime& runtime;

    // The key store as tasks reach it, on the blocking pool.
    [[nodiscard]] keychain::AsyncKeyStore async_keys() const { return {keys, runtime}; }
};

// The context over the Steam web plumbing's HTTP client and base addresses.
[[nodiscard]] ProductDeps product_deps(const steam_api::Web& web, const keychain::KeyStore& keys,
                                       ApiKeyCache& key_cache, runtime::Runtime& runtime);

}  // namespace morvaine_api
