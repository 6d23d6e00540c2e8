#pragma once
// What the group does together: who is in a game now, and which games its people own.

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include "db/db.h"
#include "db/game_cache.h"
#include "group/app_slots.h"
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
    std::uint32_t person = 0;  // place in the people with a visible library (the report's owner_ids)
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
    // The people with a visible library, in people order: the steam ids of the owners.
    std::vector<std::string> owner_ids;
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

// The shared games, built one visible library at a time in people order. A library is let go once it is
// counted (the next read reuses its memory): the names and icons of the games it is the first to hold move
// into the tally, and each of its games leaves only its place and playtime. finish then makes each game once
// at its final size.
class SharedGamesTally {
  public:
    // The next person's library; its owners are that person's place in the order of adding.
    void add(std::vector<db::CachedGame> games);
    // host_installed from `installed` (fully installed app ids); all_members_own against the libraries
    // added. Sorted by lowered name; games with equal keys keep the order in which they were first met.
    [[nodiscard]] std::vector<SharedGame> finish(const std::set<std::uint32_t>& installed) &&;

  private:
    // A game as first met, with its owners so far.
    struct Met {
        std::uint32_t app_id = 0;
        std::string name;
        std::optional<std::string> icon_url;
        std::uint32_t owners = 0;
        std::uint64_t total_playtime_minutes = 0;
    };
    // One game of one library.
    struct Held {
        std::uint32_t slot = 0;  // its place in met_
        std::uint32_t playtime_minutes = 0;
    };

    std::vector<Met> met_;    // in the order first met
    std::vector<Held> held_;  // every library's games, library after library
    std::vector<std::size_t> library_sizes_;
    AppSlots slots_;
};

// The games of the visible libraries, each with its owners in library order (an owner's person is its
// library's place in `libraries`) and its playtime summed;
// host_installed from `installed` (fully installed app ids). Sorted by lowered name; games with equal
// keys keep the order in which they were first met.
[[nodiscard]] std::vector<SharedGame> aggregate_shared_games(std::vector<VisibleLibrary> libraries,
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
