#pragma once
// A whole user's world for runs of the real program: a large Steam library with store data for every game,
// a friend list with overlapping libraries (two friends in a game now), and a Steam client folder with
// installed games in two libraries. Deterministic, so a test can name any game or friend.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test_support {

struct RoadGame {
    std::uint32_t app_id = 0;
    std::string name;
    std::uint32_t playtime_minutes = 0;
};

struct RoadFriend {
    std::string steam_id;
    std::string name;
    std::vector<std::uint32_t> owned;  // app ids, a subset of the user's
    std::uint32_t playing = 0;         // app id of the game being played now, or 0
};

struct RoadScenario {
    std::string user_id = "76561197960287930";
    std::string user_name = "Gordon";
    std::vector<RoadGame> games;      // the user's owned games
    std::vector<RoadFriend> friends;  // the user's friend list
    // Someone who is not a friend, for the group's add form.
    std::string stranger_id = "76561198000009999";
    std::string stranger_name = "Stranger";
};

// `games` owned games (app ids 10, 20, 30, ...), and `friends` friends.
[[nodiscard]] RoadScenario make_road_scenario(std::size_t games = 5000, std::size_t friends = 15);

[[nodiscard]] std::string road_game_name(std::size_t index);

// Store items (as GetItems gives them) for every owned game: categories (multiplayer for every third),
// tags, and a price.
[[nodiscard]] std::map<std::uint32_t, std::string> road_store_items(const RoadScenario& scenario);
// GetOwnedGames's body for a list of app ids of the scenario, the user's names and playtimes.
[[nodiscard]] std::string road_owned_games_body(const RoadScenario& scenario,
                                                const std::vector<std::uint32_t>& ids);
[[nodiscard]] std::string road_user_games_body(const RoadScenario& scenario);
// GetPlayerSummaries's player objects: the user, every friend (with the game of those playing) and the
// stranger; avatars on Steam's image CDN.
[[nodiscard]] std::vector<std::string> road_players(const RoadScenario& scenario);

struct RoadSteamFolder {
    std::filesystem::path steam_dir;  // $HOME/.steam/steam, also library 0
    std::filesystem::path library1;   // a second library
    std::vector<std::uint32_t> installed;
    std::vector<std::uint32_t> pending_updates;  // StateFlags with the update bit
    std::uint32_t partly_installed = 0;
};

// `installed` of the scenario's first games, split over two libraries under `home`: three with a pending
// update, one partly installed, the others fully; recent LastPlayed values counted back from `now`.
RoadSteamFolder write_road_steam_folder(const RoadScenario& scenario, const std::filesystem::path& home,
                                        std::int64_t now, std::size_t installed = 200);

}  // namespace test_support
