#pragma once
// The latest build configurations looked up so far, failures included, by "<region>/<uid>". One per
// process, managed by the application; an entry is fresh for under 1800 whole seconds of the monotonic
// clock.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/async/clock.h"

namespace battlenet {

inline constexpr std::chrono::seconds kVersionFreshFor{1800};

class VersionCache {
  public:
    // `clock` must outlive the cache.
    explicit VersionCache(const runtime::Clock& clock) : clock_(clock) {}

    // The stored lookup when it is fresh: its latest build configuration, or none for a failed lookup.
    // Outer none: nothing fresh is stored.
    [[nodiscard]] std::optional<std::optional<std::string>> fresh(std::string_view key) const;
    // Stores the outcome of a lookup made now, replacing any earlier one.
    void store(std::string key, std::optional<std::string> latest);

  private:
    struct Entry {
        std::chrono::steady_clock::time_point looked_up;
        std::optional<std::string> latest;
    };

    const runtime::Clock& clock_;
    // Guards entries_; held for one read or one write, never across a request.
    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace battlenet
