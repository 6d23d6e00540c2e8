#pragma once
// Steam's Web API and store as one loopback fake: every path these calls use
// answers from a per-path script (replies used in order, the last one
// repeating), and every request is kept with its query decoded. The paths do
// not collide, so one server stands in for the Web API, store and media hosts
// together.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/http/endpoints.h"
#include "support/fake_http_server.h"

namespace test_support {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// "a=1&b=%2C+x" -> {{"a","1"},{"b",", x"}}: %XX and "+" decoded, order kept.
[[nodiscard]] QueryPairs decode_query(std::string_view query);

struct SteamRequest {
    std::string path;
    QueryPairs query;
    FakeHeaders headers;

    // The value of the first pair named `key`, or "<absent>".
    [[nodiscard]] std::string param(std::string_view key) const;
};

// The body GetItems answers for a request target: the catalogue's item (JSON text) of every app id named
// in the target's input_json, in request order; ids the catalogue lacks are left out, as the store does.
[[nodiscard]] std::string store_items_body(const std::map<std::uint32_t, std::string>& catalogue,
                                           std::string_view target);

class FakeSteam {
  public:
    static constexpr std::string_view kPlayerSummaries = "/ISteamUser/GetPlayerSummaries/v2/";
    static constexpr std::string_view kFriendList = "/ISteamUser/GetFriendList/v1/";
    static constexpr std::string_view kOwnedGames = "/IPlayerService/GetOwnedGames/v1/";
    static constexpr std::string_view kStoreItems = "/IStoreBrowseService/GetItems/v1/";
    static constexpr std::string_view kTagList = "/IStoreService/GetTagList/v1/";
    static constexpr std::string_view kResolveVanity = "/ISteamUser/ResolveVanityURL/v1/";

    FakeSteam();

    // Replaces the script of `path` (GET). Without a script a path answers 404.
    void script(std::string_view path, std::vector<FakeResponse> replies);
    void reply(std::string_view path, FakeResponse response) { script(path, {std::move(response)}); }
    void reply(std::string_view path, unsigned status, std::string body) {
        reply(path, FakeResponse{.status = status, .body = std::move(body)});
    }

    // GetItems answers like the store: the item (JSON text, "appid" included) of every requested app id
    // that the catalogue holds, in request order; ids it lacks are left out. Each reply waits `latency`.
    // Replaces any script of the path.
    void store_catalogue(std::map<std::uint32_t, std::string> items,
                         std::chrono::milliseconds latency = std::chrono::milliseconds(0));

    // Answers that depend on the request, one handler per path (each replaces any script of its path):
    // ResolveVanityURL by vanityurl (an unlisted name: success 42 without a steamid); GetFriendList and
    // GetOwnedGames by steamid (unlisted: no friends, a hidden library); GetPlayerSummaries with the listed
    // players (JSON objects) whose steamid was asked for, in the listed order, repeats included.
    void vanity_names(std::map<std::string, FakeResponse> by_name);
    void friend_lists(std::map<std::string, FakeResponse> by_steam_id);
    void players(std::vector<std::string> in_order);
    void libraries(std::map<std::string, FakeResponse> by_steam_id);
    // Waited before each of those answers.
    void set_latency(std::chrono::milliseconds latency) { latency_ = latency; }

    // Reply texts for the handlers above.
    [[nodiscard]] static FakeResponse vanity_found(const std::string& steam_id);
    [[nodiscard]] static std::string friend_list_body(const std::vector<std::string>& steam_ids);
    [[nodiscard]] static std::string player_json(
        const std::string& steam_id, const std::string& name,
        const std::optional<std::string>& gameid = std::nullopt,
        const std::optional<std::string>& gameextrainfo = std::nullopt);
    // {"response":{"game_count":N,"games":[...]}} from (appid, name, playtime_forever) triples.
    [[nodiscard]] static std::string owned_games_body(
        const std::vector<std::tuple<std::uint32_t, std::string, std::uint32_t>>& games);

    [[nodiscard]] std::vector<SteamRequest> requests(std::string_view path) const;
    // The app ids of one GetItems request, from its input_json.
    [[nodiscard]] static std::vector<std::uint32_t> requested_app_ids(const SteamRequest& request);
    [[nodiscard]] std::size_t count(std::string_view path) const { return requests(path).size(); }

    // Every Steam base address (Web API, store, media, assets) pointed at this
    // server.
    [[nodiscard]] runtime::Endpoints endpoints() const;
    [[nodiscard]] FakeHttpServer& server() { return server_; }

  private:
    struct Script {
        std::vector<FakeResponse> replies;
        std::size_t next = 0;
    };

    // Registers a handler for `path` that picks its answer by the request's decoded query.
    void route_by_query(std::string_view path, std::function<FakeResponse(const SteamRequest&)> answer);

    std::atomic<std::chrono::milliseconds> latency_{std::chrono::milliseconds(0)};
    mutable std::mutex mutex_;  // guards scripts_
    std::vector<std::pair<std::string, Script>> scripts_;
    // Last: its thread runs the routes, which use the members above, so it stops before they go.
    FakeHttpServer server_;
};

}  // namespace test_support
