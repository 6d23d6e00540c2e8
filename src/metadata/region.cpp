/*
 * Finds the region by trying sources from cheapest to dearest: the setting, the remembered lookup,
 * then a Steam profile request that needs both a stored user and an API key. The early exits
 * before Steam answers leave the cache untouched, so the next call tries again. An answered
 * request is remembered even without a country.
 */
#include "metadata/region.h"

#include "db/identity.h"
#include "metadata/prices.h"
#include "settings/rules.h"
#include "settings/store.h"
#include "steam_api/players.h"

namespace metadata {

boost::asio::awaitable<std::string> price_region(db::Db& db, const steam_api::Web& web,
                                                 const ApiKeyReader& api_key, RegionCache& cache) {
    const std::string fallback(kFallbackRegion);
    // A failed read of the setting is treated like an unset one.
    if (auto setting = settings::get_store_region(db); setting && *setting) {
        co_return std::move(**setting);
    }
    if (const auto cached = cache.get();
        cached && db::unix_now(db.clock()) - cached->time <= kRegionCacheSeconds) {
        co_return cached->country.value_or(fallback);
    }
    const auto user = db::read_user(db);
    if (!user || !*user) {
        co_return fallback;
    }
    const auto key = co_await api_key();
    if (!key || !*key) {
        co_return fallback;
    }
    std::vector<std::string> ids{(*user)->steam_id};
    auto players = co_await steam_api::get_player_summaries(web, (*key)->reveal(), std::move(ids));
    if (!players) {
        co_return fallback;
    }
    std::optional<std::string> country;
    // A country that is not a valid store region is dropped and remembered as none, which then
    // serves "US" until the entry ages out.
    if (!players->empty() && players->front().loccountrycode &&
        settings::is_valid_store_region(*players->front().loccountrycode)) {
        country = players->front().loccountrycode;
    }
    RegionCache::Entry entry;
    entry.time = db::unix_now(db.clock());
    entry.country = country;
    cache.set(std::move(entry));
    co_return country.value_or(fallback);
}

}  // namespace metadata
