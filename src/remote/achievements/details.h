#pragma once
// What turns one unlock into the item phones show: the game's schema file (names, descriptions, icons), the
// rarity and points fetched from two web services and kept for a day, and the item with its links.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "remote/messages/types.h"

namespace db {
class Db;
}
namespace runtime {
class Clock;
class Endpoints;
class HttpClient;
}  // namespace runtime

namespace remote::achievements {

// (stat key, bit key), compared byte by byte.
using UnlockKey = std::pair<std::string, std::string>;

struct SchemaEntry {
    std::string api_name;
    std::string name;
    std::string description;
    std::optional<std::string> icon;
    bool operator==(const SchemaEntry&) const = default;
};

struct Schema {
    std::map<UnlockKey, SchemaEntry> entries;
    std::optional<std::string> game_name;
};

// Stands in for an unlock the schema does not describe.
[[nodiscard]] SchemaEntry fallback_entry(const UnlockKey& key);

// The schema under the file's first top-level entry (smallest key); empty when unreadable or shaped
// otherwise. `language` picks among localised names, with English as the second choice.
[[nodiscard]] Schema schema_achievements(const std::filesystem::path& path, std::string_view language);

struct HunterPoints {
    std::uint64_t achievement_id = 0;
    std::optional<std::uint32_t> points;
    bool operator==(const HunterPoints&) const = default;
};

struct CommunityData {
    std::map<std::string, float, std::less<>> percentages;
    std::map<std::string, HunterPoints, std::less<>> points;
    std::optional<std::chrono::steady_clock::time_point> fetched_at;
};

// A fetch, failed or not, stands this long.
inline constexpr std::chrono::seconds kCommunityLifetime{86'400};
// Replies larger than this count as failed reads.
inline constexpr std::size_t kReplyCap = 1U << 20U;

// The global percentages reply: name -> percent; none when the reply does not read.
[[nodiscard]] std::optional<std::map<std::string, float, std::less<>>> read_percentages(
    std::string_view body);
// The points reply (an array only): apiName -> id and points; none when the reply does not read.
[[nodiscard]] std::optional<std::map<std::string, HunterPoints, std::less<>>> read_points(
    std::string_view body);

// What the fetches go through.
struct WebAccess {
    runtime::HttpClient& http;
    const runtime::Endpoints& endpoints;
    const runtime::Clock& clock;
};

// One GET; the body (made valid UTF-8) of a 2xx reply of at most kReplyCap bytes, else none.
[[nodiscard]] boost::asio::awaitable<std::optional<std::string>> get_ok(runtime::HttpClient& http,
                                                                        std::string url);

using CommunityMap = std::map<std::uint32_t, CommunityData>;

// The app's data, fetched (both requests at once) when missing or older than a day.
[[nodiscard]] boost::asio::awaitable<const CommunityData*> community_data(const WebAccess& web,
                                                                          CommunityMap& map,
                                                                          std::uint32_t app_id);

[[nodiscard]] Achievement build_achievement(const runtime::Endpoints& endpoints, std::uint32_t app_id,
                                            const std::optional<std::string>& game, const SchemaEntry& entry,
                                            std::int64_t unlocked_secs, const CommunityData& community,
                                            const std::optional<std::string>& steam_id);

// The signed-in user's Steam id; none when nobody is signed in or the read fails.
[[nodiscard]] std::optional<std::string> signed_in_steam_id(db::Db& db);

}  // namespace remote::achievements
