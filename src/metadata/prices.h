#pragma once
// Store prices per app for the user's store region, kept in the price fields of the metadata records.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "metadata/cache.h"

namespace metadata {

// A price is fresh while now - price_fetched_at is at most this (one day less one second).
inline constexpr std::int64_t kPriceFreshSeconds = 86'399;
inline constexpr std::string_view kFallbackRegion = "US";

// The ISO 4217 currency of a two-letter store region; "USD" for anything the table lacks.
[[nodiscard]] std::string_view currency_for_region(std::string_view region);

// True when the row exists, holds a price fetched at most a day ago, and was priced for `region` (a row
// without a region counts as "US").
[[nodiscard]] bool price_is_fresh(const AppMetadata* row, std::string_view region, std::int64_t now);

// The row an app without a cached record gets: only the id, the region, its currency and the time.
[[nodiscard]] AppMetadata empty_price_row(std::uint32_t app_id, std::string_view region, std::int64_t now);

struct Price {
    std::optional<std::int64_t> cents;
    std::optional<std::int32_t> discount;
};

// The price an item gives: free is 0/0; a purchase option gives the user's price (else the list price)
// and the user's discount (else the plain one, else 0); no option or no item gives no price at all.
[[nodiscard]] Price price_of(const StoreItem* item);

// Asks the store for the ids whose price is not fresh for the region, 50 per request; a failed request
// leaves its rows as they were. Answers one row per distinct requested id that has a row, in order of
// first request. Only the database can fail it.
[[nodiscard]] boost::asio::awaitable<std::expected<std::vector<AppMetadata>, MetadataError>> refresh_prices(
    db::Db& db, const steam_api::Web& web, std::vector<std::uint32_t> ids, std::string region);

}  // namespace metadata
