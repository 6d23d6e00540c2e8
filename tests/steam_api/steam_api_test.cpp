/*
 * Checks the Steam Web API calls for player summaries and friend lists on two levels. The fixture
 * tests set a canned reply on a local fake server, run the awaitable call to its end and inspect
 * either the result or the request that was sent, so a reply must be set before the call. The
 * decode tests skip HTTP and hand bodies straight to the decoders. Failures arrive as
 * SteamApiError values, which error_code turns into short texts.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "runtime/http/version.h"
#include "steam_api/players.h"
#include "support/curl_global.h"
#include "support/fake_steam.h"
#include "support/run_awaitable.h"

namespace {

using namespace std::chrono_literals;
using steam_api::Friend;
using steam_api::PlayerSummary;
using steam_api::SteamApiError;
using test_support::FakeResponse;
using test_support::FakeSteam;
using test_support::run_awaitable;

// The closing brace is left off on purpose so that a test can append more fields; each use has to
// add it.
constexpr const char* kPlayer =
    R"({"steamid":"7656","personaname":"Ann","avatarfull":"https://a/x.jpg","communityvisibilitystate":3)";

class SteamWebApi : public ::testing::Test {
  protected:
    // The order is needed: the endpoints come from the fake server, and web is built from http and
    // endpoints.
    FakeSteam steam;
    runtime::Endpoints endpoints = steam.endpoints();
    runtime::HttpClient http;
    steam_api::Web web{http, endpoints};

    std::expected<std::vector<PlayerSummary>, SteamApiError> summaries(std::vector<std::string> ids) {
        return run_awaitable(steam_api::get_player_summaries(web, "K3Y", std::move(ids)));
    }
    std::expected<std::vector<Friend>, SteamApiError> friends() {
        return run_awaitable(steam_api::get_friend_list(web, "K3Y", "7656"));
    }
};

TEST_F(SteamWebApi, RequestsCarryTheirQueryInOrder) {
    // A reply stays in force until it is replaced, so this one serves both summary calls below.
    steam.reply(FakeSteam::kPlayerSummaries, 200, R"({"response":{"players":[]}})");
    steam.reply(FakeSteam::kFriendList, 200, R"({"friendslist":{"friends":[]}})");
    // The id with a space in it makes the encoding visible in the raw target checked further down.
    EXPECT_EQ(summaries({"1", "2 3", "4"}).value(), std::vector<PlayerSummary>{});
    EXPECT_EQ(summaries({}).value(), std::vector<PlayerSummary>{});
    EXPECT_EQ(friends().value(), std::vector<Friend>{});

    const auto sent = steam.requests(FakeSteam::kPlayerSummaries);
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].query, (test_support::QueryPairs{{"key", "K3Y"}, {"steamids", "1,2 3,4"}}));
    // An empty id list still sends one request, with the list empty.
    EXPECT_EQ(sent[1].query, (test_support::QueryPairs{{"key", "K3Y"}, {"steamids", ""}}));
    // The comma travels encoded, as every query value is.
    const auto raw = steam.server().requests().front().target;
    EXPECT_NE(raw.find("steamids=1%2C2%203%2C4"), std::string::npos) << raw;
    EXPECT_EQ(sent[0].param("key"), "K3Y");

    const auto friend_requests = steam.requests(FakeSteam::kFriendList);
    ASSERT_EQ(friend_requests.size(), 1U);
    EXPECT_EQ(friend_requests[0].query,
              (test_support::QueryPairs{{"key", "K3Y"}, {"steamid", "7656"}, {"relationship", "friend"}}));
    // Stays false when the header is missing, so absence fails the test just as a wrong value
    // does.
    bool agent = false;
    for (const auto& [name, value] : friend_requests[0].headers) {
        if (name == "user-agent") {
            agent = value == "lumenhaven/" + std::string(runtime::kVersion);
        }
    }
    EXPECT_TRUE(agent);
}

TEST_F(SteamWebApi, StatusRulesPerMethod) {
    // Both calls are made for each status, and only 401 separates them: an invalid key for
    // summaries, an empty list for friends. Other refused statuses keep their number in the error,
    // while 204 counts as an http error because an empty body holds nothing to decode.
    const struct {
        unsigned status;
        std::optional<SteamApiError> summaries_error;  // none: success
        std::optional<SteamApiError> friends_error;
    } cases[] = {
        {401, SteamApiError::invalid_key(), std::nullopt},  // a private friend list is an empty list
        {403, SteamApiError::invalid_key(), SteamApiError::invalid_key()},
        {500, SteamApiError::status(500), SteamApiError::status(500)},
        {404, SteamApiError::status(404), SteamApiError::status(404)},
        {302, SteamApiError::status(302), SteamApiError::status(302)},  // no Location: nothing to follow
        {204, SteamApiError::http(), SteamApiError::http()},            // 2xx with no record
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The refused replies carry a body that would not decode: it must not be
        // read.
        steam.reply(FakeSteam::kPlayerSummaries, c.status, c.status == 204 ? "" : "not json");
        steam.reply(FakeSteam::kFriendList, c.status, c.status == 204 ? "" : "not json");
        const auto s = summaries({"1"});
        const auto f = friends();
        if (c.summaries_error) {
            EXPECT_EQ(s.error(), *c.summaries_error);
        } else {
            EXPECT_TRUE(s.has_value());
        }
        if (c.friends_error) {
            EXPECT_EQ(f.error(), *c.friends_error);
        } else {
            EXPECT_EQ(f.value(), std::vector<Friend>{});
        }
    }
    // The status number and the not_found text stay out of the code: a 500 becomes plain
    // "steam_error".
    EXPECT_EQ(steam_api::error_code(SteamApiError::http()), "network_error");
    EXPECT_EQ(steam_api::error_code(SteamApiError::invalid_key()), "invalid_api_key");
    EXPECT_EQ(steam_api::error_code(SteamApiError::status(500)), "steam_error");
    EXPECT_EQ(steam_api::error_code(SteamApiError::not_found("x")), "not_found");
}

TEST(SteamReplyDecode, PlayerSummaries) {
    const std::string p = kPlayer;
    // Repeating a key is an error only if the decoder reads that key. avatarfull is required, and
    // visibility must be a whole number that fits 8 bits, so 256 and 3.0 are refused. profilestate
    // may be absent but not null. The replace calls work on a fresh copy of kPlayer, so p stays
    // unchanged; ":3" occurs in it just once, at the visibility value.
    const struct {
        const char* label;
        std::string body;
        bool ok;
    } cases[] = {
        {"minimal player", R"({"response":{"players":[)" + p + "}]}}", true},
        {"extra keys ignored", R"({"x":1,"response":{"players":[)" + p + R"(,"y":[1]}],"z":null}})", true},
        {"repeated unlisted key ignored", R"({"response":{"players":[)" + p + R"(,"y":1,"y":2}]}})", true},
        {"repeated listed key", R"({"response":{"players":[)" + p + R"(,"personaname":"B"}]}})", false},
        {"repeated response", R"({"response":{"players":[]},"response":{"players":[]}})", false},
        {"no avatarfull",
         R"({"response":{"players":[{"steamid":"1","personaname":"A","communityvisibilitystate":1}]}})",
         false},
        {"visibility above u8",
         R"({"response":{"players":[)" + std::string(kPlayer).replace(p.find(":3"), 2, ":256") + "}]}}",
         false},
        {"visibility float",
         R"({"response":{"players":[)" + std::string(kPlayer).replace(p.find(":3"), 2, ":3.0") + "}]}}",
         false},
        {"profilestate null", R"({"response":{"players":[)" + p + R"(,"profilestate":null}]}})", false},
        {"gameid number", R"({"response":{"players":[)" + p + R"(,"gameid":440}]}})", false},
        {"players null", R"({"response":{"players":null}})", false},
        {"no response", R"({"players":[]})", false},
        {"not JSON", "<html>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(steam_api::decode_player_summaries(c.body).has_value(), c.ok);
    }

    // Two players built from the same base: the first has each optional field filled, the second
    // has null for two of them and lacks the rest.
    const auto full = steam_api::decode_player_summaries(
        R"({"response":{"players":[)" + p +
        R"(,"profilestate":1,"gameid":"440","gameextrainfo":"TF2","loccountrycode":"DE"},)" + p +
        R"(,"gameid":null,"loccountrycode":null}]}})");
    ASSERT_TRUE(full.has_value());
    ASSERT_EQ(full->size(), 2U);
    EXPECT_EQ((*full)[0], (PlayerSummary{"7656", "Ann", "https://a/x.jpg", 3, 1, "440", "TF2", "DE"}));
    // An absent profilestate reads as 0. The optional texts end up without a value whether they
    // were null, like gameid, or absent, like gameextrainfo.
    EXPECT_EQ((*full)[1], (PlayerSummary{"7656", "Ann", "https://a/x.jpg", 3, 0, std::nullopt, std::nullopt,
                                         std::nullopt}));
}

TEST(SteamReplyDecode, FriendList) {
    // No value in expected means the body is refused. A missing or null friendslist, or one
    // without friends, is an empty list, but friends itself must not be null. friend_since
    // defaults to 0 and must not be negative, and relationship is required. The result keeps the
    // order of the reply: "2" stays before "1".
    const struct {
        const char* body;
        std::optional<std::vector<Friend>> expected;
    } cases[] = {
        {"{}", std::vector<Friend>{}},
        {R"({"friendslist":null})", std::vector<Friend>{}},
        {R"({"friendslist":{}})", std::vector<Friend>{}},
        {R"({"friendslist":{"friends":[{"steamid":"2","relationship":"friend"},{"steamid":"1","relationship":"friend","friend_since":1700000000}]}})",
         std::vector<Friend>{{"2", "friend", 0}, {"1", "friend", 1700000000}}},
        {R"({"friendslist":{"friends":null}})", std::nullopt},
        {R"({"friendslist":{"friends":[null]}})", std::nullopt},
        {R"({"friendslist":{"friends":[{"steamid":"1"}]}})", std::nullopt},
        {R"({"friendslist":{"friends":[{"steamid":"1","relationship":"friend","friend_since":-1}]}})",
         std::nullopt},
        {R"({"friendslist":[]})", std::nullopt},
        {R"({"friendslist":{"friends":[]},"friendslist":null})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(steam_api::decode_friend_list(c.body), c.expected);
    }
}

TEST_F(SteamWebApi, TransportFailuresAreNetworkErrors) {
    // Status and body are both good here, so only the broken connection can cause the error.
    steam.reply(
        FakeSteam::kFriendList,
        FakeResponse{.status = 200, .body = R"({"friendslist":{}})", .mode = FakeResponse::Mode::reset});
    EXPECT_EQ(steam_api::error_code(friends().error()), "network_error");
    steam.reply(
        FakeSteam::kFriendList,
        FakeResponse{.status = 200, .body = R"({"friendslist":{}})", .mode = FakeResponse::Mode::stall});
    // The stalled reply never completes, so the 200 ms limit keeps the test from waiting out the
    // client's default. The new client still uses the fixture's endpoints.
    runtime::HttpClient quick(runtime::HttpClientOptions{.timeout = 200ms});
    steam_api::Web quick_web{quick, endpoints};
    const auto stalled = run_awaitable(steam_api::get_friend_list(quick_web, "K3Y", "1"));
    // Compares the whole error, not just its code, since a time-out and a reset connection both
    // map to "network_error".
    EXPECT_EQ(stalled.error(), SteamApiError::http(runtime::HttpError::timeout));

    // A reply that only comes after the limit fails the same way: it is held until the call has ended.
    steam.reply(FakeSteam::kPlayerSummaries,
                FakeResponse{.status = 200, .body = R"({"response":{"players":[]}})"});
    // The hold must be in place before the call and be lifted only after it has ended; otherwise
    // the good reply could arrive within the limit and the call would succeed.
    steam.server().hold();
    const auto late = run_awaitable(steam_api::get_player_summaries(quick_web, "K3Y", {"1"}));
    steam.server().release();
    EXPECT_EQ(steam_api::error_code(late.error()), "network_error");
    // The production limit is the 10 s of the shared client's defaults.
    EXPECT_EQ(runtime::HttpClientOptions{}.timeout, 10s);
    EXPECT_EQ(runtime::HttpClientOptions{}.user_agent, "lumenhaven/" + std::string(runtime::kVersion));
}

}  // namespace
