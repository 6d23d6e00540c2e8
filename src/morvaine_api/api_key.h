#pragma once
// The Steam Web API key as every caller reads it: from the key store once, then from a cache that the key
// commands keep current. One cache per process, owned by the shell and handed to the modules in their deps,
// so tests each build their own.
//
// A cold read runs the key store's tool, which may wait as long as a locked keyring's owner takes to answer
// its unlock prompt, or for ever. Tasks therefore await it: the tool runs on the runtime's blocking pool,
// never on an io thread, and those who wait for it can leave.

#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "keychain/error.h"
#include "keychain/key_store.h"
#include "runtime/crypto/secret.h"

namespace runtime {
class Runtime;
}

namespace morvaine_api {

using ApiKeyResult = std::expected<std::optional<runtime::Secret>, keychain::KeychainError>;

// How a module's code reaches the key: a task awaits it.
using ApiKeySource = std::function<boost::asio::awaitable<ApiKeyResult>()>;

class ApiKeyCache {
  public:
    // `store` and `runtime` must outlive the cache and every read it started.
    ApiKeyCache(const keychain::KeyStore& store, runtime::Runtime& runtime);
    ~ApiKeyCache();
    ApiKeyCache(const ApiKeyCache&) = delete;
    ApiKeyCache& operator=(const ApiKeyCache&) = delete;

    // The cached key or its cached absence; before the first successful read, the key store's answer (which
    // then fills the cache). A key-store failure is answered and leaves the cache as it was.
    //
    // The read runs on the blocking pool, one at a time: callers that find it running wait for it and share
    // its answer. A caller whose wait is cancelled (a terminal cancellation, its task group's stop) leaves
    // at once by throwing boost::system::system_error with operation_aborted; the read goes on for the
    // others, and is stopped (its tool killed) when the last of its waiters has left. The next caller after
    // that starts a new read.
    [[nodiscard]] boost::asio::awaitable<ApiKeyResult> async_get();
    // As async_get(), with the cold read run on the calling thread, which it blocks: only for a thread of its
    // own (the start-up reads), never for a task.
    [[nodiscard]] ApiKeyResult get();
    // Marks the cache loaded with `key` (after a store) or with no key (after a removal).
    void set(std::optional<runtime::Secret> key);

  private:
    struct Read;
    struct Shared;

    void start(const std::shared_ptr<Read>& read);

    const keychain::KeyStore& store_;
    runtime::Runtime& runtime_;
    // Shared with the read in flight, whose end may come after the cache is gone.
    std::shared_ptr<Shared> shared_;
};

// The key, none when no key is stored, or the key store's error; see ApiKeyCache::async_get.
[[nodiscard]] boost::asio::awaitable<ApiKeyResult> async_api_key(ApiKeyCache& cache);
// The same, blocking the calling thread on a cold cache; see ApiKeyCache::get.
[[nodiscard]] ApiKeyResult api_key(ApiKeyCache& cache);
// A source that reads `cache`, which must outlive it.
[[nodiscard]] ApiKeySource api_key_source(ApiKeyCache& cache);
// Puts a key (after a successful store) or its absence (after a removal) into the cache.
void set_cached_api_key(ApiKeyCache& cache, std::optional<runtime::Secret> key);

}  // namespace morvaine_api
