#pragma once
// The store's tag names (id and English name), fetched from the store service and kept for a week in the
// setting store_tag_names; an older copy is served when a fetch fails.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "db/db.h"
#include "metadata/error.h"
#include "steam_api/web.h"

namespace metadata {

inline constexpr std::string_view kTagListPath = "IStoreService/GetTagList/v1/";
inline constexpr std::string_view kTagNamesKey = "store_tag_names";
// A copy is fresh while now - fetched_at is below this (7 days).
inline constexpr std::int64_t kTagNamesFreshSeconds = 604'800;

struct StoreTag {
    std::uint32_t tagid = 0;
    std::string name;

    bool operator==(const StoreTag&) const = default;
};

struct CachedTagNames {
    std::int64_t fetched_at = 0;
    std::vector<StoreTag> tags;
};

// The store reply's tags ({"response":{"tags":[...]}}; missing tags are none). Records may also come as
// arrays: [tagid, name], [response], [tags]. None when it does not decode.
[[nodiscard]] std::optional<std::vector<StoreTag>> decode_tag_list(std::string_view body);
// The stored copy {"fetched_at":N,"tags":[...]} or [fetched_at, tags]; both members required.
[[nodiscard]] std::optional<CachedTagNames> decode_cached_tag_names(std::string_view text);
// Compact {"fetched_at":N,"tags":[{"tagid":N,"name":"..."},...]}.
[[nodiscard]] std::string encode_cached_tag_names(const CachedTagNames& copy);
[[nodiscard]] nlohmann::ordered_json write_store_tags(const std::vector<StoreTag>& tags);

// The stored copy when it is younger than a week and not empty; otherwise a fetch, stored on success.
// A failed or empty fetch falls back to any stored copy, however old; without one a failure is the
// request's error. A failed store of a good fetch is a database error.
[[nodiscard]] boost::asio::awaitable<std::expected<std::vector<StoreTag>, MetadataError>> store_tags(
    db::Db& db, const steam_api::Web& web);

}  // namespace metadata
