// FakeSteam's answers that depend on who is asked about: vanity names, friend lists, player summaries and
// owned-games libraries.
#include <set>

#include <nlohmann/json.hpp>

#include "support/fake_steam.h"

namespace test_support {
namespace {

// Splits at commas and drops duplicates: "7,8,7" gives 7 and 8. Because the loop also runs when
// start equals the length, an empty input gives one empty id, and "8," gives 8 and an empty id.
std::set<std::string> split_ids(const std::string& joined) {
    std::set<std::string> ids;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const auto comma = joined.find(',', start);
        const auto end = comma == std::string::npos ? joined.size() : comma;
        ids.insert(joined.substr(start, end - start));
        start = end + 1;
    }
    return ids;
}

// A hit is copied, so the stored answer is there for the next request; only the fallback, which
// belongs to this call, is moved out.
FakeResponse from_map(const std::map<std::string, FakeResponse>& answers, const std::string& key,
                      FakeResponse otherwise) {
    const auto it = answers.find(key);
    return it == answers.end() ? std::move(otherwise) : it->second;
}

}  // namespace

// Makes `answer` the source of replies for a path, computed from each request's query. Entries of
// scripts_ for the same path are dropped first, and the lock is held for that step alone, not
// while the route is registered.
void FakeSteam::route_by_query(std::string_view path,
                               std::function<FakeResponse(const SteamRequest&)> answer) {
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(scripts_, [path](const auto& entry) { return entry.first == path; });
    }
    server_.route("GET", std::string(path), [this, answer = std::move(answer)](const RecordedRequest& r) {
        // Everything after the first question mark is the query: "/a?x=1" gives "x=1", and a
        // target without one gives an empty list.
        const auto q = r.target.find('?');
        const SteamRequest request{
            r.path(),
            q == std::string::npos ? QueryPairs{} : decode_query(std::string_view(r.target).substr(q + 1)),
            r.headers};
        FakeResponse response = answer(request);
        // Read at each request, so a changed latency also reaches routes registered earlier. It
        // replaces any delay set in the scripted answer.
        response.delay = latency_.load();
        return response;
    });
}

void FakeSteam::vanity_names(std::map<std::string, FakeResponse> by_name) {
    // A name without an entry still gets HTTP 200; only the body says that nothing matched.
    route_by_query(kResolveVanity, [by_name = std::move(by_name)](const SteamRequest& request) {
        return from_map(
            by_name, request.param("vanityurl"),
            FakeResponse{.status = 200, .body = R"({"response":{"success":42,"message":"No match"}})"});
    });
}

void FakeSteam::friend_lists(std::map<std::string, FakeResponse> by_steam_id) {
    // An id without an entry gets an empty friends array, not an error. A test that wants a
    // refusal has to script it for that id.
    route_by_query(kFriendList, [by_steam_id = std::move(by_steam_id)](const SteamRequest& request) {
        return from_map(by_steam_id, request.param("steamid"),
                        FakeResponse{.status = 200, .body = friend_list_body({})});
    });
}

void FakeSteam::players(std::vector<std::string> in_order) {
    route_by_query(kPlayerSummaries, [in_order = std::move(in_order)](const SteamRequest& request) {
        // The reply follows in_order and not the order of the query, and ids without an entry are
        // simply missing. With A, B and C in order, asking for "C,A,X" gives A, then C.
        const auto asked = split_ids(request.param("steamids"));
        auto players = nlohmann::json::array();
        for (const auto& text : in_order) {
            // Each text must be a JSON object, as player_json() makes them; parse() throws on
            // malformed text, and that happens during the request, not when players() is called.
            auto player = nlohmann::json::parse(text);
            if (asked.contains(player.value("steamid", ""))) {
                players.push_back(std::move(player));
            }
        }
        const nlohmann::json body = {{"response", {{"players", std::move(players)}}}};
        return FakeResponse{.status = 200, .body = body.dump()};
    });
}

void FakeSteam::libraries(std::map<std::string, FakeResponse> by_steam_id) {
    // The fallback has no game_count and no games at all, which differs from owned_games_body({})
    // with its count of 0 and empty array.
    route_by_query(kOwnedGames, [by_steam_id = std::move(by_steam_id)](const SteamRequest& request) {
        return from_map(by_steam_id, request.param("steamid"),
                        FakeResponse{.status = 200, .body = R"({"response":{}})"});
    });
}

FakeResponse FakeSteam::vanity_found(const std::string& steam_id) {
    // Hit and miss share the status 200, so a client has to tell them apart by the success value:
    // 1 here, 42 in the fallback of vanity_names().
    const nlohmann::json body = {{"response", {{"steamid", steam_id}, {"success", 1}}}};
    return FakeResponse{.status = 200, .body = body.dump()};
}

std::string FakeSteam::friend_list_body(const std::vector<std::string>& steam_ids) {
    // Starting from an explicit array keeps "friends" an empty array, not null, when there are no
    // ids.
    auto friends = nlohmann::json::array();
    for (const auto& id : steam_ids) {
        friends.push_back({{"steamid", id}, {"relationship", "friend"}, {"friend_since", 1600000000}});
    }
    return nlohmann::json{{"friendslist", {{"friends", std::move(friends)}}}}.dump();
}

std::string FakeSteam::player_json(const std::string& steam_id, const std::string& name,
                                   const std::optional<std::string>& gameid,
                                   const std::optional<std::string>& gameextrainfo) {
    nlohmann::json player = {{"steamid", steam_id},
                             {"personaname", name},
                             {"avatarfull", "https://avatars.example/" + steam_id + ".jpg"},
                             {"communityvisibilitystate", 3},
                             {"profilestate", 1}};
    // Each key is left out when it has no value, never written as null. The two are independent,
    // so a player can have a gameextrainfo without a gameid.
    if (gameid) {
        player["gameid"] = *gameid;
    }
    if (gameextrainfo) {
        player["gameextrainfo"] = *gameextrainfo;
    }
    return player.dump();
}

std::string FakeSteam::owned_games_body(
    const std::vector<std::tuple<std::uint32_t, std::string, std::uint32_t>>& games) {
    auto list = nlohmann::json::array();
    for (const auto& [appid, name, playtime] : games) {
        list.push_back(
            {{"appid", appid}, {"name", name}, {"playtime_forever", playtime}, {"img_icon_url", ""}});
    }
    // The count comes from the input itself and so agrees with the list; no games give 0 and an
    // empty array.
    return nlohmann::json{{"response", {{"game_count", games.size()}, {"games", std::move(list)}}}}.dump();
}

}  // namespace test_support
