#pragma once
// The friends-playing report: the multiplayer games that the scope's people played in the last 14 days or
// are in now, joined with the user's own ownership, installation, update state, prices for games the user
// does not own and the download column. A finished report is kept for an hour per (scope, people).

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "db/app_metadata.h"
#include "db/game_cache.h"
#include "db/identity.h"
#include "friends_playing/download.h"
#include "friends_playing/error.h"
#include "friends_playing/roster.h"
#include "library/owned_games.h"
#include "metadata/region.h"
#include "steam_local/manifest.h"

namespace friends_playing {

inline constexpr std::uint32_t kMultiplayerCategories[] = {38, 36, 20, 27, 1, 9, 49};
inline constexpr std::int64_t kRecentSeconds = 1'209'600;   // 14 days
inline constexpr std::int64_t kReportFreshSeconds = 3'600;  // a cached report is served this long
inline constexpr std::size_t kLibraryReadsInFlight = 4;
inline constexpr std::size_t kDownloadColumnsInFlight = 4;

struct FriendRecord {
    std::string steam_id;
    std::string persona_name;
    std::string avatar_url;
    std::optional<std::uint32_t> in_game;
    std::vector<db::CachedGame> games;
};

struct PlayingFriend {
    std::optional<std::int64_t> last_played;
    std::string steam_id;
    std::string persona_name;
    std::string avatar_url;
    std::uint32_t minutes_2weeks = 0;
    std::uint32_t playtime_minutes = 0;
    bool playing_now = false;

    bool operator==(const PlayingFriend&) const = default;
};

struct PlayingGame {
    std::uint32_t app_id = 0;
    std::string name;
    std::vector<PlayingFriend> friends;
    std::uint64_t minutes_2weeks = 0;
    bool owned = false;
    bool installed = false;
    bool update_pending = false;
    std::optional<db::AppMetadata> price;
    std::optional<PlayingDownload> download;
    std::optional<std::string> cover_url;
    std::optional<std::string> header_url;
};

struct FriendsPlayingReport {
    std::vector<PlayingGame> games;
    std::uint64_t friend_count = 0;
    std::uint64_t hidden_count = 0;
    std::vector<std::string> hidden_names;
    std::uint64_t failed_count = 0;
    std::int64_t fetched_at = 0;
};

struct AppGroup {
    std::string name;
    std::vector<PlayingFriend> friends;
};

// The reports of this process by (scope, sorted distinct member ids), kept as the answer's text: a hit
// answers the same bytes without writing them again. Never evicted. One instance, a managed state made at
// start-up. Its lock is held only to copy a text out or put one in.
class ReportCache {
  public:
    using Key = std::pair<FriendsPlayingScope, std::vector<std::string>>;

    // A copy of the entry's text when now - its fetched_at < 3600 (a future fetched_at counts as fresh).
    [[nodiscard]] std::optional<std::string> fresh(const Key& key, std::int64_t now) const;
    // `text` is write_report of a report fetched at `fetched_at`.
    void store(Key key, std::int64_t fetched_at, std::string text);

  private:
    struct Entry {
        std::int64_t fetched_at = 0;
        std::string text;
    };

    mutable std::mutex mutex_;  // guards entries_
    std::map<Key, Entry> entries_;
};

using InstalledSource = std::function<boost::asio::awaitable<std::vector<steam_local::InstalledSteamGame>>()>;

// What a report computation uses; all of it outlives the computation.
struct ReportDeps {
    const steam_api::Web& web;
    library::ApiKeySource api_key;
    metadata::RegionCache& region_cache;
    crowdsource::Lookup lookup;
    InstalledSource installed;
};

enum class LibraryOutcome { games, hidden, failed };
struct FriendLibrary {
    std::string steam_id;
    LibraryOutcome outcome = LibraryOutcome::failed;
    std::vector<db::CachedGame> games;
};

// Each id's library through the one-hour owned-games cache, at most 4 reads in flight, in finishing order.
[[nodiscard]] boost::asio::awaitable<std::vector<FriendLibrary>> fetch_libraries(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key,
    const std::vector<std::string>& steam_ids);

// The games each person played in the last 14 days or is in now, grouped by app id, people sorted.
[[nodiscard]] std::map<std::uint32_t, AppGroup> group_by_app(const std::vector<FriendRecord>& records,
                                                             std::int64_t now);

// app id -> update pending, for the games fully installed or waiting for an update.
[[nodiscard]] std::unordered_map<std::uint32_t, bool> installed_apps(
    const std::vector<steam_local::InstalledSteamGame>& games);

// True when category_ids reads strictly as a JSON array of u32 holding one of the multiplayer categories.
[[nodiscard]] bool is_multiplayer(const std::optional<std::string>& category_ids);

// The game for one group, or none when the store does not list it as multiplayer.
[[nodiscard]] std::optional<PlayingGame> join_game(
    std::uint32_t app_id, AppGroup group, const std::unordered_map<std::uint32_t, db::AppMetadata>& metadata,
    const std::unordered_set<std::uint32_t>& owned, const std::unordered_map<std::uint32_t, bool>& installed);

// More friends first, then more minutes, then the lowered name (stable).
void sort_games(std::vector<PlayingGame>& games);

// The app ids of the games not owned, in their order, repeats kept.
[[nodiscard]] std::vector<std::uint32_t> unowned_app_ids(std::span<const PlayingGame> games);

// The whole computation after the cache check; `now` is its fetched_at and the 14-day window's end.
[[nodiscard]] boost::asio::awaitable<std::expected<FriendsPlayingReport, FriendsPlayingError>> compute_report(
    db::Db& db, const ReportDeps& deps, const db::User& user, const std::vector<std::string>& steam_ids,
    std::int64_t now);

// The report's compact JSON text, members in the answer's order.
[[nodiscard]] std::string write_report(const FriendsPlayingReport& report);

}  // namespace friends_playing
