// The key commands through the real dispatcher: validation with Steam, store then cache, status and clear.
#include <gtest/gtest.h>

#include "support/accounts_world.h"

namespace {

using accounts_test::kKeyAccount;
using accounts_test::players_reply;
using accounts_test::World;
using test_support::FakeResponse;
using test_support::FakeSteam;

// Follows a key through its life: trimmed, checked with Steam, stored, answered from the cache and
// cleared.
TEST(ApiKeyCommands, ValidatesTheTrimmedKeyThenStoresItAndTheCacheAnswersStatus) {
    World w;
    w.steam.reply(FakeSteam::kPlayerSummaries, 200, players_reply("76561197960287930"));

    // In the raw string the escapes reach the JSON parser untouched, which decodes them to a tab,
    // a line feed and U+3000. The trim must therefore know Unicode white space, not just ASCII.
    const auto set = w.call("api_key_set", R"({"key":" \t ABCDEF\u3000\n"})");
    EXPECT_TRUE(set.ok);
    EXPECT_EQ(set.json, R"({"valid":true,"error":null})");
    const auto sent = w.steam.requests(FakeSteam::kPlayerSummaries);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("key"), "ABCDEF");
    EXPECT_EQ(sent[0].param("steamids"), "76561197960287930");
    EXPECT_EQ(w.keys.item(kKeyAccount), "ABCDEF");

    // The cache was filled by the store: status reads no key store.
    EXPECT_EQ(w.call("api_key_status").json, R"({"present":true})");
    // Zero reads after both the set and the status shows that storing the key filled the cache.
    EXPECT_EQ(w.keys.reads(kKeyAccount), 0);

    const auto cleared = w.call("api_key_clear");
    EXPECT_TRUE(cleared.ok);
    EXPECT_EQ(cleared.json, "null");
    EXPECT_FALSE(w.keys.item(kKeyAccount));
    // The clear has to reset the cache as well, or this would still answer true.
    EXPECT_EQ(w.call("api_key_status").json, R"({"present":false})");
    EXPECT_TRUE(w.log.lines().empty());
}

TEST(ApiKeyCommands, RefusedKeysLeaveThePreviousKeyAndAreNeverRecorded) {
    struct Case {
        std::string typed;
        FakeResponse steam;
        std::string answer;
    };
    // Steam's 401 and 403 both blame the key, another failing status blames Steam, and a 200 whose
    // body is not JSON counts as a network error.
    const std::vector<Case> cases = {
        {" \n\t ", FakeResponse{.status = 200}, R"({"valid":false,"error":"empty_key"})"},
        {"BAD", FakeResponse{.status = 403}, R"({"valid":false,"error":"invalid_api_key"})"},
        {"BAD", FakeResponse{.status = 401}, R"({"valid":false,"error":"invalid_api_key"})"},
        {"BAD", FakeResponse{.status = 500}, R"({"valid":false,"error":"steam_error"})"},
        {"BAD", FakeResponse{.status = 200, .body = "{"}, R"({"valid":false,"error":"network_error"})"},
        {"BAD", FakeResponse{.status = 200, .body = players_reply("")},
         R"({"valid":false,"error":"validation_empty_response"})"},
    };
    for (const auto& c : cases) {
        World w;
        w.keys.put(kKeyAccount, "OLD");
        w.steam.reply(FakeSteam::kPlayerSummaries, c.steam);
        const auto reply = w.call("api_key_set", nlohmann::json{{"key", c.typed}}.dump());
        // A refused key is a normal answer with valid set to false, so the command itself
        // succeeds.
        EXPECT_TRUE(reply.ok);
        EXPECT_EQ(reply.json, c.answer) << c.typed << " " << c.steam.status;
        EXPECT_EQ(w.keys.item(kKeyAccount), "OLD");
        // A key that is blank after trimming is refused without asking Steam.
        EXPECT_EQ(w.steam.count(FakeSteam::kPlayerSummaries), c.typed == "BAD" ? 1u : 0u);
        EXPECT_TRUE(w.log.lines().empty());
    }
}

TEST(ApiKeyCommands, KeyStoreFailures) {
    World w;
    w.steam.reply(FakeSteam::kPlayerSummaries, 200, players_reply("76561197960287930"));
    w.keys.fail_writes(true);
    EXPECT_EQ(w.call("api_key_set", R"({"key":"K"})").json, R"({"valid":false,"error":"key_store_error"})");

    // A failing store reads as no key, unrecorded; the cache stays unloaded and the next call asks again.
    w.keys.fail_reads(true);
    EXPECT_EQ(w.call("api_key_status").json, R"({"present":false})");
    w.keys.fail_reads(false);
    w.keys.put(kKeyAccount, "K");
    // Had the failed read been cached as "no key", this would still answer false.
    EXPECT_EQ(w.call("api_key_status").json, R"({"present":true})");

    // Writes have been failing since the start of this test, so the delete fails too; unlike the
    // set, the clear reports that as a failed command.
    const auto cleared = w.call("api_key_clear");
    EXPECT_FALSE(cleared.ok);
    EXPECT_EQ(cleared.json, R"("key_store_error")");
    // One entry only: the failed set told its caller in the answer, and the failed read was
    // treated as no key.
    EXPECT_EQ(w.log.lines(), (std::vector<std::pair<std::string, std::string>>{{"key_store_error", "auth"}}));
    // The cache keeps the key it had.
    EXPECT_EQ(w.call("api_key_status").json, R"({"present":true})");
}

// An argument that is absent or a number instead of a string is turned down before the command can
// ask Steam or record an error.
TEST(ApiKeyCommands, MissingOrMistypedKeyIsTheFrameworksRefusal) {
    World w;
    for (const std::string args : {"{}", R"({"key":5})"}) {
        const auto reply = w.call("api_key_set", args);
        EXPECT_FALSE(reply.ok) << args;
        EXPECT_EQ(w.steam.count(FakeSteam::kPlayerSummaries), 0u);
    }
    EXPECT_TRUE(w.log.lines().empty());
}

}  // namespace
