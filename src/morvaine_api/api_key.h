#pragma once
// The Steam Web API key as every caller reads it: from the key store once, then from a cache that the key
// commands keep current. One cache per process, owned by the shell and handed to the modules in their deps,
// so tests each build their own.

#include <expected>
#include <mutex>
#include <optional>

#include "keychain/error.h"
#include "keychain/key_store.h"
#include "runtime/crypto/secret.h"

namespace morvaine_api {

using ApiKeyResult = std::expected<std::optional<runtime::Secret>, keychain::KeychainError>;

class ApiKeyCache {
  public:
    // `store` must outlive the cache.
    explicit ApiKeyCache(const keychain::KeyStore& store) : store_(store) {}
    ApiKeyCache(const ApiKeyCache&) = delete;
    ApiKeyCache& operator=(const ApiKeyCache&) = delete;

    // The cached key or its cached absence; before the first successful read, the key store's answer (which
    // then fills the cache). A key-store failure is answered and leaves the cache as it was.
    [[nodiscard]] ApiKeyResult get();
    // Marks the cache loaded with `key` (after a store) or with no key (after a removal).
    void set(std::optional<runtime::Secret> key);

  private:
    const keychain::KeyStore& store_;
    // Guards state_. Held only to copy or replace the state, never during the key-store read: that runs a
    // process, and every caller of the key would wait on it.
    std::mutex mutex_;
    // Outer none: not loaded yet. Inner none: loaded, no key stored.
    std::optional<std::optional<runtime::Secret>> state_;
};

// The key, none when no key is stored, or the key store's error.
[[nodiscard]] ApiKeyResult api_key(ApiKeyCache& cache);
// Puts a key (after a successful store) or its absence (after a removal) into the cache.
void set_cached_api_key(ApiKeyCache& cache, std::optional<runtime::Secret> key);

}  // namespace morvaine_api
