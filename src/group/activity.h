#pragma once
// What the group does together: who is in a game now, and which games its people own.

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include "db/db.h"
#include "db/game_cache.h"
#include "group/error.h"
#include "library/owned_games.h"
#include "steam_api/players.h"

namespace runtime {
class Runtime;
}

namespace group {

struct GroupPlayingEntry {
    std::string steam_id;
    std::optional<std::uint32_t> app_id;  // none when Steam's game id is no u32 decimal
    std::string game_name;

    bool operator==(const GroupPlayingEntry&) const = default;
};

struct SharedGameOwner {
    std::string steam_id;
    std::uint32_t playtime_minutes = 0;

    bool operator==(const SharedGameOwner&) const = default;
};

struct SharedGame {
    std::uint32_t app_id = 0;
    std::string name;                     // from the first owner's library
    std::optional<std::string> icon_url;  // from the first owner's library
    bool host_installed = false;
    std::uint32_t installed_count = 0;
    std::uint64_t total_playtime_minutes = 0;
    std::vector<SharedGameOwner> owners;  // in people order
    bool all_members_own = false;

    bool operator==(const SharedGame&) const = default;
};

struct SharedGamesReport {
    std::vector<SharedGame> games;
    std::vector<std::string> private_member_ids;
    std::int64_t generated_at = 0;
};

// A person whose library could be read and is not empty.
struct VisibleLibrary {
    std::string steam_id;
    std::vector<db::CachedGame> games;
};

// One entry per summary that has a gameid, in summary order. The name is gameextrainfo as given when it
// is not blank, else "a game".
[[nodiscard]] std::vector<GroupPlayingEntry> playing_entries(
    const std::vector<steam_api::PlayerSummary>& summaries);

// The shared games, built one visible library at a time in people order.
class SharedGamesTally {
  public:
    void add(const std::string& steam_id, const std::vector<db::CachedGame>& games);
    // host_installed from `installed` (fully installed app ids); all_members_own against the libraries
    // added. Sorted by lowered name; games with equal keys keep the order in which they were first met.
    [[nodiscard]] std::vector<SharedGame> finish(const std::set<std::uint32_t>& installed) &&;

  private:
    std::vector<SharedGame> games_;
    std::unordered_map<std::uint32_t, std::size_t> index_;  // app id -> position in games_
    std::size_t people_ = 0;
};

// The games of the visible libraries, each with its owners in library order and its playtime summed;
// host_installed from `installed` (fully installed app ids). Sorted by lowered name; games with equal
// keys keep the order in which they were first met.
[[nodiscard]] std::vector<SharedGame> aggregate_shared_games(const std::vector<VisibleLibrary>& libraries,
                                                             const std::set<std::uint32_t>& installed);

// The members in a game now. No signed-in user is needed; an empty group answers without a key.
[[nodiscard]] boost::asio::awaitable<std::expected<std::vector<GroupPlayingEntry>, GroupError>> group_playing(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key);

// The user and every member, libraries read one after another through the owned-games cache; an empty or
// unreadable library makes its person private. Only the user and member reads can fail.
[[nodiscard]] boost::asio::awaitable<std::expected<SharedGamesReport, GroupError>> shared_games(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key, runtime::Runtime& runtime);

[[nodiscard]] nlohmann::ordered_json to_json(const std::vector<GroupPlayingEntry>& entries);
// {"games":[...],"private_member_ids":[...],"generated_at":N} as compact JSON text, members in the Part's
// order.
[[nodiscard]] std::string write_shared_games(const SharedGamesReport& report);

}  // namespace group
