/*
 * Fills a FakeSteam with people from JSON text. load_steam_people parses the text and hands each
 * section that is present to its reader, in a fixed order: players, friend lists, libraries,
 * vanity names. A section is installed only after all of it has been read, but sections installed
 * before a later one fails stay on `steam`. Shape errors get their own texts, while a value of the
 * wrong type throws inside the JSON library and is caught in load_steam_people.
 */
#include "support/steam_people.h"

#include <nlohmann/json.hpp>

namespace test_support {
namespace {

bool read_players(FakeSteam& steam, const nlohmann::json& list, std::string& error) {
    if (!list.is_array()) {
        error = "\"players\" must be an array";
        return false;
    }
    std::vector<std::string> players;
    // Copied on purpose: the list is const and the defaults are added to the copy.
    for (auto player : list) {
        if (!player.is_object() || !player.contains("steamid") || !player["steamid"].is_string()) {
            error = "every player needs a \"steamid\" text";
            return false;
        }
        const std::string id = player["steamid"];
        // emplace adds a key only when it is absent, so given values are kept. A player with just
        // a steamid is named after that id.
        player.emplace("personaname", id);
        player.emplace("avatarfull", "https://avatars.example/" + id + ".jpg");
        player.emplace("communityvisibilitystate", 3);
        players.push_back(player.dump());
    }
    steam.players(std::move(players));
    return true;
}

bool read_friend_lists(FakeSteam& steam, const nlohmann::json& lists, std::string& error) {
    std::map<std::string, FakeResponse> by_id;
    for (const auto& [id, friends] : lists.items()) {
        if (!friends.is_array()) {
            error = "the friend list of " + id + " must be an array of ids";
            return false;
        }
        // The conversion throws when an id is not text; the caller turns that into `error`.
        by_id[id] = FakeResponse{
            .status = 200, .body = FakeSteam::friend_list_body(friends.get<std::vector<std::string>>())};
    }
    steam.friend_lists(std::move(by_id));
    return true;
}

bool read_libraries(FakeSteam& steam, const nlohmann::json& libraries, std::string& error) {
    std::map<std::string, FakeResponse> by_id;
    for (const auto& [id, games] : libraries.items()) {
        std::vector<std::tuple<std::uint32_t, std::string, std::uint32_t>> list;
        for (const auto& game : games) {
            // Only the shape is checked here. [440, "Name"] is refused for its size, while ["440",
            // "Name", 5] passes and then throws in the conversion below.
            if (!game.is_array() || game.size() != 3) {
                error = "a game of " + id + " must be [appid, name, playtime]";
                return false;
            }
            list.emplace_back(game[0].get<std::uint32_t>(), game[1].get<std::string>(),
                              game[2].get<std::uint32_t>());
        }
        by_id[id] = FakeResponse{.status = 200, .body = FakeSteam::owned_games_body(list)};
    }
    steam.libraries(std::move(by_id));
    return true;
}

}  // namespace

bool load_steam_people(FakeSteam& steam, std::string_view json_text, std::string& error) {
    // With exceptions off, broken text gives a discarded value, which is not an object and so
    // fails the next test.
    const auto root = nlohmann::json::parse(json_text, nullptr, false);
    if (!root.is_object()) {
        error = "the people file must hold a JSON object";
        return false;
    }
    try {
        // The contains test must come first: operator[] on a const object is undefined for a
        // missing key.
        if (root.contains("players") && !read_players(steam, root["players"], error)) {
            return false;
        }
        if (root.contains("friend_lists") && !read_friend_lists(steam, root["friend_lists"], error)) {
            return false;
        }
        if (root.contains("libraries") && !read_libraries(steam, root["libraries"], error)) {
            return false;
        }
        if (root.contains("vanity_names")) {
            std::map<std::string, FakeResponse> by_name;
            for (const auto& [name, id] : root["vanity_names"].items()) {
                by_name[name] = FakeSteam::vanity_found(id.get<std::string>());
            }
            steam.vanity_names(std::move(by_name));
        }
    } catch (const nlohmann::json::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

}  // namespace test_support
