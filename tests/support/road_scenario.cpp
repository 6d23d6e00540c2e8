/*
 * Builds a made-up Steam account from nothing but counts, so equal arguments give equal data.
 * make_road_scenario comes first; the other road functions turn its result into store items,
 * owned-games bodies, player summaries and a Steam folder on disk, which therefore agree on ids
 * and names. They all rest on one rule: the game at index i has app id 10 * (i + 1), so an id
 * leads back to its game by division.
 */
#include "support/road_scenario.h"

#include <nlohmann/json.hpp>

#include "support/fake_steam.h"
#include "support/steam_tree.h"
#include "support/temp_home.h"

namespace test_support {

namespace {

constexpr const char* kFirst[] = {"Crimson", "Silent", "Iron",   "Hollow", "Neon",  "Lost",   "Frozen",
                                  "Golden",  "Broken", "Hidden", "Wild",   "Quiet", "Burning"};
constexpr const char* kSecond[] = {"Portal", "Harbor", "Kingdom", "Signal", "Garden", "Frontier", "Circuit",
                                   "Tide",   "Engine", "Hollow",  "Summit", "Orbit",  "Lantern"};
constexpr const char* kFriendNames[] = {"Alyx",    "Barney", "Eli",    "Judith",  "Isaac",    "Kleiner",
                                        "Magnus",  "Odessa", "Vance",  "Mossman", "Grigori",  "Breen",
                                        "Rebecca", "Lamar",  "Walter", "Chell",   "Wheatley", "Cave"};
// Steam store tag ids of common genres (Action, Adventure, RPG, Strategy, Puzzle, Indie).
constexpr std::uint32_t kTags[] = {19, 21, 122, 9, 1664, 492};

std::string avatar(const std::string& steam_id) {
    return "https://avatars.steamstatic.com/" + steam_id + "_full.jpg";
}

}  // namespace

// Counts through the first words fastest, then the second words, and adds a number once all 13 *
// 13 = 169 pairs are used. Index 0 is "Crimson Portal", 13 is "Crimson Harbor" and 169 is "Crimson
// Portal 2", so names never repeat.
std::string road_game_name(std::size_t index) {
    const std::size_t first = index % std::size(kFirst);
    const std::size_t second = (index / std::size(kFirst)) % std::size(kSecond);
    const std::size_t round = index / (std::size(kFirst) * std::size(kSecond));
    std::string name = std::string(kFirst[first]) + " " + kSecond[second];
    if (round > 0) {
        name += " " + std::to_string(round + 1);
    }
    return name;
}

RoadScenario make_road_scenario(std::size_t games, std::size_t friends) {
    RoadScenario scenario;
    scenario.games.reserve(games);
    for (std::size_t i = 0; i < games; ++i) {
        // Ids run 10, 20, 30 and so on. road_owned_games_body and road_players invert this with id
        // / 10 - 1, so a new numbering must change there too. Playtime wraps below 5000 minutes:
        // game 136 gets 5032 % 5000 = 32, and game 0 has none.
        scenario.games.push_back(RoadGame{static_cast<std::uint32_t>(10 * (i + 1)), road_game_name(i),
                                          static_cast<std::uint32_t>((i * 37) % 5000)});
    }
    for (std::size_t f = 0; f < friends; ++f) {
        RoadFriend entry;
        entry.steam_id = std::to_string(76561198000001001ULL + f);
        // Names start over after eighteen friends, so only the steam id tells friends apart.
        entry.name = kFriendNames[f % std::size(kFriendNames)];
        // Every friend owns the first ten games and a share of the next 290 of the user's.
        for (std::size_t i = 0; i < std::min<std::size_t>(games, 300); ++i) {
            // The friend's index shifts the pattern: past the first ten, friend 0 owns games 12,
            // 16, 20 and friend 1 owns 11, 15, 19. Friend 4 owns the same games as friend 0.
            if (i < 10 || (i + f) % 4 == 0) {
                entry.owned.push_back(scenario.games[i].app_id);
            }
        }
        scenario.friends.push_back(std::move(entry));
    }
    // Both games are among the first ten, so each friend plays something they own.
    if (friends >= 2 && games >= 2) {
        scenario.friends[0].playing = scenario.games[0].app_id;
        scenario.friends[1].playing = scenario.games[1].app_id;
    }
    return scenario;
}

std::map<std::uint32_t, std::string> road_store_items(const RoadScenario& scenario) {
    std::map<std::uint32_t, std::string> items;
    for (std::size_t i = 0; i < scenario.games.size(); ++i) {
        const auto id = scenario.games[i].app_id;
        nlohmann::json item = {{"appid", id}};
        // 1: multi-player, 2: single-player, 36: online multi-player.
        item["categories"] = {{"supported_player_categoryids",
                               i % 3 == 0 ? nlohmann::json::array({1, 2, 36}) : nlohmann::json::array({2})}};
        // The second tag changes only every seven games, which varies the pairs; the two can be
        // equal, as for game 0 with 19 twice.
        item["tagids"] = {kTags[i % std::size(kTags)], kTags[(i / 7) % std::size(kTags)]};
        // The price is a string of cents, in ten steps from "499" to "4999"; game 10 is back at
        // "499".
        item["best_purchase_option"] = {{"final_price_in_cents", std::to_string(499 + (i % 10) * 500)}};
        items.emplace(id, item.dump());
    }
    return items;
}

std::string road_owned_games_body(const RoadScenario& scenario, const std::vector<std::uint32_t>& ids) {
    std::vector<std::tuple<std::uint32_t, std::string, std::uint32_t>> games;
    games.reserve(ids.size());
    for (const auto id : ids) {
        // Id 30 gives index 2. An id beyond the list, or below 10 where the subtraction wraps,
        // makes at() throw; one that is no multiple of ten rounds down to another game.
        const auto& game = scenario.games.at(id / 10 - 1);
        games.emplace_back(game.app_id, game.name, game.playtime_minutes);
    }
    return FakeSteam::owned_games_body(games);
}

std::string road_user_games_body(const RoadScenario& scenario) {
    std::vector<std::uint32_t> ids;
    ids.reserve(scenario.games.size());
    for (const auto& game : scenario.games) {
        ids.push_back(game.app_id);
    }
    return road_owned_games_body(scenario, ids);
}

// The order is fixed: the user, the friends in scenario order, then the stranger. Only friends can
// carry a running game.
std::vector<std::string> road_players(const RoadScenario& scenario) {
    auto player = [](const std::string& id, const std::string& name) {
        return nlohmann::json{{"steamid", id},
                              {"personaname", name},
                              {"avatarfull", avatar(id)},
                              {"communityvisibilitystate", 3},
                              {"profilestate", 1}};
    };
    std::vector<std::string> players{player(scenario.user_id, scenario.user_name).dump()};
    for (const auto& entry : scenario.friends) {
        auto json = player(entry.steam_id, entry.name);
        // A playing value of 0 means no game, and both game fields are then left out.
        if (entry.playing != 0) {
            json["gameid"] = std::to_string(entry.playing);
            json["gameextrainfo"] = scenario.games.at(entry.playing / 10 - 1).name;
        }
        players.push_back(json.dump());
    }
    players.push_back(player(scenario.stranger_id, scenario.stranger_name).dump());
    return players;
}

RoadSteamFolder write_road_steam_folder(const RoadScenario& scenario, const std::filesystem::path& home,
                                        std::int64_t now, std::size_t installed) {
    RoadSteamFolder folder{home / ".steam/steam", home / "SteamLibrary", {}, {}, 0};
    // Capped so that the indexing in the loop stays inside the scenario's games.
    installed = std::min(installed, scenario.games.size());
    std::string apps0;
    std::string apps1;
    for (std::size_t i = 0; i < installed; ++i) {
        const auto& game = scenario.games[i];
        // Odd indexes go to the second library. The special cases below are all odd, so they all
        // land there.
        const bool second = i % 2 == 1;
        std::string flags = "4";
        // These states depend on the index, so a small install count has fewer of them: with 12
        // games only 5 and 11 await an update, and partly_installed stays 0 below 24.
        if (i == 5 || i == 11 || i == 17) {
            flags = "6";  // installed, update required
            folder.pending_updates.push_back(game.app_id);
        } else if (i == 23) {
            flags = "1026";  // update running, not fully installed
            folder.partly_installed = game.app_id;
        }
        // The first twenty were played in the last days, the rest long ago or never.
        const std::int64_t last_played = i < 20
                                             ? now - static_cast<std::int64_t>(i) * 86400 / 2
                                             : (i % 3 == 0 ? 0 : 1600000000 + static_cast<std::int64_t>(i));
        // `now` is in seconds: game 0 was played at `now`, game 1 twelve hours before, game 19
        // nine and a half days before. From 20 on, multiples of three get 0 for never. Sizes grow
        // by 97 MiB a game.
        const std::string extra = "\t\"StateFlags\"\t\t\"" + flags +
                                  "\"\n\t\"LastUpdated\"\t\t\"1700000000\"\n" + "\t\"LastPlayed\"\t\t\"" +
                                  std::to_string(last_played) + "\"\n" + "\t\"SizeOnDisk\"\t\t\"" +
                                  std::to_string((i + 1) * 1024ULL * 1024 * 97) + "\"\n\t\"buildid\"\t\t\"" +
                                  std::to_string(1000 + i) + "\"\n";
        const auto library = second ? folder.library1 : folder.steam_dir;
        write_file(library / "steamapps" / ("appmanifest_" + std::to_string(game.app_id) + ".acf"),
                   manifest_text(game.app_id, game.name, extra));
        (second ? apps1 : apps0) += "\t\t\t\"" + std::to_string(game.app_id) + "\"\t\t\"1\"\n";
        folder.installed.push_back(game.app_id);
    }
    // Written after the loop, once both app lists are complete. Only the main Steam folder gets
    // this file; it names the second library by path, and lists it even when no game went there.
    write_file(folder.steam_dir / "steamapps/libraryfolders.vdf",
               "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + folder.steam_dir.string() +
                   "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n" + apps0 + "\t\t}\n\t}\n\t\"1\"\n\t{\n" +
                   "\t\t\"path\"\t\t\"" + folder.library1.string() + "\"\n\t\t\"apps\"\n\t\t{\n" + apps1 +
                   "\t\t}\n\t}\n}\n");
    return folder;
}

}  // namespace test_support
