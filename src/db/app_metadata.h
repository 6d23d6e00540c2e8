#pragma once
// Table app_metadata: one cached store record per Steam app (multiplayer flag, categories, tags, art, and
// the price for the user's store region).

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/db.h"

namespace db {

// Fields in column order, which is also the order of the record's JSON form.
struct AppMetadata {
    std::uint32_t app_id = 0;
    std::optional<bool> is_multiplayer;
    std::optional<std::string> category_ids;  // JSON text of an ascending id array, e.g. "[2,22,28]"
    std::int64_t fetched_at = 0;
    std::optional<std::int64_t> price_cents;
    std::optional<std::string> price_currency;
    std::optional<std::int32_t> discount_percent;
    std::optional<std::int64_t> price_fetched_at;
    std::optional<std::string> cover_url;
    std::optional<std::string> header_url;
    std::optional<std::string> tag_ids;  // JSON text of the store's tag ids in store order
    std::optional<std::string> hero_url;
    std::optional<std::string> price_region;

    bool operator==(const AppMetadata&) const = default;
};

// The 13 columns of the current row in column order. A wrong type or an out-of-range app_id or
// discount_percent fails the read; a non-zero is_multiplayer reads as true.
[[nodiscard]] std::expected<AppMetadata, DbError> app_metadata_from_row(const Statement& row);

// The rows of the listed ids that exist, each once, in the order SQLite returns them: one statement with
// one placeholder per id. An empty list answers at once without taking the lock.
[[nodiscard]] std::expected<std::vector<AppMetadata>, DbError> read_app_metadata(
    Db& db, std::span<const std::uint32_t> ids);

// Inserts or replaces every row in list order in one transaction: all rows or none. An empty list
// returns at once without taking the lock.
[[nodiscard]] std::expected<void, DbError> upsert_app_metadata(Db& db, std::span<const AppMetadata> rows);

}  // namespace db
