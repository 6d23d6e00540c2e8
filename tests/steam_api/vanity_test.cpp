// ResolveVanityURL: how a reply is read, and the request it sends.
#include "steam_api/vanity.h"

#include <gtest/gtest.h>

#include "support/curl_global.h"
#include "support/fake_steam.h"
#include "support/run_awaitable.h"

namespace {

using steam_api::VanityResponse;

// Checks ResolveVanityURL in two layers: the decoder is fed raw bodies directly, then the whole
// call runs against a fake Steam whose reply is set before each request. The decode table expects
// nullopt for a body of the wrong shape, while a well-formed refusal such as success 42 still
// decodes and keeps its number. The request test looks at the query that arrived and at the error
// code each failing reply is turned into.
TEST(VanityDecode, Table) {
    const struct {
        const char* body;
        // An outer nullopt means the body was rejected; a VanityResponse holding nullopt means it
        // was accepted without a steamid. The number must fit: 255 passes, 256 and -1 do not.
        std::optional<VanityResponse> expected;
    } cases[] = {
        {R"({"response":{"steamid":"76561197960287930","success":1}})",
         VanityResponse{1, "76561197960287930"}},
        {R"({"response":{"success":42,"message":"No match"}})", VanityResponse{42, std::nullopt}},
        {R"({"response":{"success":1,"steamid":null},"extra":[1]})", VanityResponse{1, std::nullopt}},
        {R"({"response":{"success":255}})", VanityResponse{255, std::nullopt}},
        {R"({"response":{"success":256}})", std::nullopt},
        {R"({"response":{"success":-1}})", std::nullopt},
        {R"({"response":{"success":1.0}})", std::nullopt},
        {R"({"response":{"success":"1","steamid":"7"}})", std::nullopt},
        {R"({"response":{"success":true}})", std::nullopt},
        {R"({"response":{"steamid":"7"}})", std::nullopt},
        {R"({"response":{"success":1,"steamid":7}})", std::nullopt},
        {R"({"response":{"success":1,"success":42}})", std::nullopt},
        {R"({"response":null})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(steam_api::decode_vanity_response(c.body), c.expected) << c.body;
    }
}

TEST(VanityRequest, SendsKeyAndNameAndMapsStatuses) {
    test_support::FakeSteam steam;
    const runtime::Endpoints endpoints = steam.endpoints();
    runtime::HttpClient http;
    const steam_api::Web web{http, endpoints};
    const auto resolve = [&](std::string name) {
        return test_support::run_awaitable(steam_api::resolve_vanity_url(web, "K3Y", std::move(name)));
    };
    steam.reply(test_support::FakeSteam::kResolveVanity, 200, R"({"response":{"success":1,"steamid":"5"}})");
    EXPECT_EQ(resolve("a b&c"), (VanityResponse{1, "5"}));
    const auto sent = steam.requests(test_support::FakeSteam::kResolveVanity);
    ASSERT_EQ(sent.size(), 1U);
    // Unescaped, the & would end the value at "a b" and start a second parameter c, so this pair
    // proves the name was escaped.
    EXPECT_EQ(sent[0].query, (test_support::QueryPairs{{"key", "K3Y"}, {"vanityurl", "a b&c"}}));

    const std::pair<unsigned, std::string_view> statuses[] = {
        {401, "invalid_api_key"}, {403, "invalid_api_key"}, {404, "steam_error"}, {500, "steam_error"}};
    for (const auto& [status, code] : statuses) {
        // The body is the same for each status, so the differing codes can come only from the
        // status.
        steam.reply(test_support::FakeSteam::kResolveVanity, status, "{}");
        const auto r = resolve("x");
        ASSERT_FALSE(r);
        EXPECT_EQ(steam_api::error_code(r.error()), code) << status;
    }
    steam.reply(test_support::FakeSteam::kResolveVanity, 200, "<html>");
    EXPECT_EQ(steam_api::error_code(resolve("x").error()), "network_error");
}

}  // namespace
