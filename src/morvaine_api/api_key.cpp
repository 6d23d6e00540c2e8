#include "morvaine_api/api_key.h"

namespace morvaine_api {

ApiKeyResult ApiKeyCache::get() {
    {
        std::lock_guard lock(mutex_);
        if (state_) {
            return *state_;
        }
    }
    // Two callers that both find the cache empty may both read the store; both then hold the same key.
    auto read = store_.get(keychain::kSteamApiKeyAccount);
    if (!read) {
        return read;
    }
    set(*read);
    return read;
}

void ApiKeyCache::set(std::optional<runtime::Secret> key) {
    std::lock_guard lock(mutex_);
    state_.emplace(std::move(key));
}

ApiKeyResult api_key(ApiKeyCache& cache) {
    return cache.get();
}

void set_cached_api_key(ApiKeyCache& cache, std::optional<runtime::Secret> key) {
    cache.set(std::move(key));
}

}  // namespace morvaine_api
