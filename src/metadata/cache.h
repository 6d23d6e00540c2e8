#pragma once
// The store-metadata cache: which cached records are stale, the refresh that fetches and rewrites them,
// and the records' JSON form.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "db/app_metadata.h"
#include "metadata/error.h"
#include "metadata/store_items.h"

namespace metadata {

using db::AppMetadata;

// A record is fresh while now - fetched_at is at most this (30 days less one second); a future time is
// fresh.
inline constexpr std::int64_t kMetadataFreshSeconds = 2'591'999;
inline constexpr std::uint32_t kMultiplayerCategories[] = {1, 9, 20, 27, 36, 37, 38, 39, 49};
inline constexpr std::string_view kFilenamePlaceholder = "${FILENAME}";

struct CachedWithStale {
    std::vector<AppMetadata> rows;           // every cached row of a requested id, fresh or stale
    std::vector<std::uint32_t> needs_fetch;  // requested ids without a fresh row, in request order
};

struct RefreshResult {
    std::vector<AppMetadata> rows;
    std::vector<std::uint32_t> failed;
};

// Duplicates in `ids` stay: an id asked twice and not fresh is listed twice.
[[nodiscard]] std::expected<CachedWithStale, db::DbError> cached_with_stale_ids(
    db::Db& db, std::span<const std::uint32_t> ids);

// One row per item (the rule below); `existing` gives the prices it keeps, `asset_base` prefixes art.
[[nodiscard]] std::expected<AppMetadata, JsonError> row_from_item(const StoreItem& item, std::int64_t now,
                                                                  const AppMetadata* existing,
                                                                  std::string_view asset_base);

// Fetches the ids in chunks of 50, one request after the other. A failed chunk puts its ids into
// `failed` and is otherwise dropped; an id the store does not answer gets a placeholder row (fetched
// now, multiplayer and categories unknown, the rest kept) and is listed in `failed` too. Every row is
// written in one transaction at the end. Only the database and the JSON texts can fail the refresh.
[[nodiscard]] boost::asio::awaitable<std::expected<RefreshResult, MetadataError>> refresh(
    db::Db& db, const steam_api::Web& web, std::vector<std::uint32_t> ids);

[[nodiscard]] std::expected<void, db::DbError> upsert_rows(db::Db& db, std::span<const AppMetadata> rows);

// The record as one object, members in field order, absent values null.
[[nodiscard]] nlohmann::ordered_json write_app_metadata(const AppMetadata& row);
[[nodiscard]] nlohmann::ordered_json write_entries(std::span<const AppMetadata> rows);
[[nodiscard]] nlohmann::ordered_json write_ids(std::span<const std::uint32_t> ids);

// The rows indexed by app id (the first row of an id wins).
[[nodiscard]] std::unordered_map<std::uint32_t, AppMetadata> index_rows(std::vector<AppMetadata> rows);

}  // namespace metadata
