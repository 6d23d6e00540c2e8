/*
 * Remembers lookup outcomes under a mutex and hands them back while they are fresh.
 */
#include "battlenet/version_cache.h"

namespace battlenet {

std::optional<std::optional<std::string>> VersionCache::fresh(std::string_view key) const {
    const auto now = clock_.monotonic_now();
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) {
        return std::nullopt;
    }
    // The cast drops fractions: 1799.9 s counts as 1799 and is still fresh, 1800 is not. A stale
    // entry stays in the map until store() replaces it.
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - it->second.looked_up);
    if (age >= kVersionFreshFor) {
        return std::nullopt;
    }
    return it->second.latest;
}

void VersionCache::store(std::string key, std::optional<std::string> latest) {
    Entry entry{clock_.monotonic_now(), std::move(latest)};
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(std::move(key), std::move(entry));
}

}  // namespace battlenet
