#pragma once
// The user's store region for prices: the store_region setting, else the signed-in user's profile country
// (remembered for a day, also when the profile shows none), else "US".

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "db/db.h"
#include "morvaine_api/api_key.h"
#include "steam_api/web.h"

namespace metadata {

// A remembered lookup is used while now - its time is at most this (one day less one second).
inline constexpr std::int64_t kRegionCacheSeconds = 86'399;

// The last country lookup of this process. One instance, owned by the composition root.
class RegionCache {
  public:
    struct Entry {
        std::int64_t time = 0;
        std::optional<std::string> country;  // none: the profile showed no usable country
    };

    [[nodiscard]] std::optional<Entry> get() const {
        const std::lock_guard lock(mutex_);
        return entry_;
    }
    void set(Entry entry) {
        const std::lock_guard lock(mutex_);
        entry_ = std::move(entry);
    }

  private:
    mutable std::mutex mutex_;  // guards entry_; held only to copy it in or out
    std::optional<Entry> entry_;
};

using ApiKeyReader = morvaine_api::ApiKeySource;

// Never fails: every failed step ends in "US". Only a lookup that Steam answered is remembered.
[[nodiscard]] boost::asio::awaitable<std::string> price_region(db::Db& db, const steam_api::Web& web,
                                                               const ApiKeyReader& api_key,
                                                               RegionCache& cache);

}  // namespace metadata
