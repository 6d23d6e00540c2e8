// What turns an unlock into a phone's item: the schema file, the two web replies (strict readers, the day's
// cache, the size cap) and the item's links.
#include <cmath>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "remote/achievements/details.h"
#include "runtime/http/endpoints.h"
#include "runtime/http/http_client.h"
#include "support/curl_global.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/kv_writer.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"

namespace {

namespace ach = remote::achievements;
using test_support::KvWriter;

// One bit of a schema file with the display block written by `display` (nothing when null).
KvWriter& bit(KvWriter& w, const char* key, const char* api_name) {
    // The map opened here stays open on return, even for a null API name, so the caller can chain
    // the display block and must then close the bit with its own end().
    w.map(key);
    if (api_name != nullptr) {
        w.str("name", api_name);
    }
    return w;
}

// Round-trips a schema through disk: KvWriter builds it, read() stores it under the temp home and
// parses it back with German as the wanted language.
class SchemaTest : public ::testing::Test {
  protected:
    ach::Schema read(const KvWriter& file) {
        // The path is the same for each call, so a test that reads twice gets the content it wrote
        // last.
        const auto path = home_.root() / "UserGameStatsSchema_10.bin";
        file.write(path);
        return ach::schema_achievements(path, "german");
    }
    test_support::TempHome home_;
};

TEST_F(SchemaTest, ReadsNamesDescriptionsAndIconsByLanguage) {
    KvWriter w;
    w.map("10").str("gamename", "Half-Life").map("stats").map("1").map("bits");
    bit(w, "0", "ACH_PLAIN")
        .map("display")
        .str("name", "Plain")
        .str("desc", "Text")
        .str("icon", "a.jpg")
        .end()
        .end();
    // Both language rules in one bit: the name has a German text, which wins over the English one,
    // while the description lacks German and falls back to English. With no icon key the icon is
    // nullopt.
    bit(w, "1", "ACH_LANG")
        .map("display")
        .map("name")
        .str("english", "Hello")
        .str("german", "Hallo")
        .end()
        .map("desc")
        .str("english", "Only English")
        .end()
        .end()
        .end();
    // Without a display block the API name doubles as the shown name and the description is empty.
    bit(w, "2", "ACH_BARE").end();
    // A display name alone is not enough: a bit without an API name gives no entry, so key {"1",
    // "3"} is absent from the expected map.
    bit(w, "3", nullptr).map("display").str("name", "No API name").end().end();
    w.map("4").i32("name", 5).end();  // a name that is not a text
    // The numeric display name is passed over and the API name stands in for it. The unusable
    // German description gives an empty text although "E" is there.
    bit(w, "5", "ACH_ODD")
        .map("display")
        .i32("name", 1)
        .map("desc")
        .i32("german", 1)
        .str("english", "E")
        .end()
        .str("icon", "")
        .end()
        .end();
    w.end().end().end().end().end();
    const auto schema = read(w);

    EXPECT_EQ(schema.game_name, "Half-Life");
    using E = ach::SchemaEntry;
    // Keys are the stat and the bit, both as texts. Comparing the whole map also proves that bits
    // 3 and 4 were left out, which lookups of single keys would miss.
    const std::map<ach::UnlockKey, E> expected{
        {{"1", "0"}, E{"ACH_PLAIN", "Plain", "Text", "a.jpg"}},
        {{"1", "1"}, E{"ACH_LANG", "Hallo", "Only English", std::nullopt}},
        {{"1", "2"}, E{"ACH_BARE", "ACH_BARE", "", std::nullopt}},
        // A language entry that is not a text does not fall back to English; an empty icon is an icon.
        {{"1", "5"}, E{"ACH_ODD", "ACH_ODD", "", ""}},
    };
    EXPECT_EQ(schema.entries, expected);
}

TEST_F(SchemaTest, OnlyTheSmallestTopLevelKeyIsRead) {
    // "20" sorts before "9": the map under "20" would be read, but it is a text.
    KvWriter w;
    // A complete, readable schema, so an empty result can't be blamed on its content. Keys compare
    // as texts, where '2' comes before '9', not as numbers.
    w.map("9").map("stats").map("1").map("bits").map("0").str("name", "X").end().end().end().end().end();
    w.str("20", "not a map");
    const auto schema = read(w);
    // The reader doesn't move on to "9" after finding a text under "20".
    EXPECT_TRUE(schema.entries.empty());
    EXPECT_FALSE(schema.game_name);

    // An absent file gives an empty schema, not an error, so callers need no separate check for
    // it.
    const auto missing = ach::schema_achievements(home_.root() / "absent.bin", "english");
    EXPECT_TRUE(missing.entries.empty());
}

TEST(AchievementReplies, PercentagesReadStrictly) {
    const auto read = [](std::string_view body) { return ach::read_percentages(body); };
    // Nine entries with eight distinct names. C (null), F (not a number) and H (a boolean) are
    // dropped without spoiling the rest, which leaves A, B, D, E and G. The blank after the last
    // brace is accepted too.
    const auto both = read(R"({"achievementpercentages":{"achievements":[
        {"name":"A","percent":12.5},{"name":"B","percent":"12.5"},{"name":"C","percent":null},
        {"name":"D","percent":"-INF"},{"name":"E","percent":"+3e1"},{"name":"F","percent":"abc"},
        {"name":"G","percent":7},{"name":"A","percent":1},{"name":"H","percent":true}]}} )");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->size(), 5U);
    EXPECT_FLOAT_EQ(both->at("A"), 1.0F);  // the later entry wins
    EXPECT_FLOAT_EQ(both->at("B"), 12.5F);
    // Infinities are accepted as texts in either letter case, so a percentage that was read is not
    // necessarily finite.
    EXPECT_TRUE(std::isinf(both->at("D")) && both->at("D") < 0);
    EXPECT_FLOAT_EQ(both->at("E"), 30.0F);
    EXPECT_FLOAT_EQ(both->at("G"), 7.0F);
    // The array forms of each record.
    const auto arrays = read(R"([[[["N", "inf"]]]])");
    // From the outside in, the four brackets are the reply, its percentages record, the list of
    // achievements and one entry with its name and percent by position.
    ASSERT_TRUE(arrays);
    EXPECT_TRUE(std::isinf(arrays->at("N")));

    // Faults of form refuse the whole reply, unlike the dropped values above: a missing percent is
    // refused where a null one merely skips its entry. The same goes for a repeated key inside one
    // entry and for text after the end.
    const char* refused[] = {
        R"({"other":1})",
        R"({"achievementpercentages":{"achievements":[{"name":"A"}]}})",
        R"({"achievementpercentages":{"achievements":[{"name":1,"percent":1}]}})",
        R"({"achievementpercentages":{"achievements":[{"name":"A","percent":1,"name":"B"}]}})",
        R"({"achievementpercentages":{"achievements":[]}} x)",
        R"({"achievementpercentages":{"achievements":{}}})",
    };
    for (const char* body : refused) {
        EXPECT_FALSE(read(body)) << body;
    }
}

TEST(AchievementReplies, PointsReadOnlyAsAnArray) {
    // Null and absent points both come out as nullopt, and the entry is kept because its id is
    // still useful for links. The positional form is id, API name, points. Keys may come in
    // another order, and unknown ones such as "extra" are ignored.
    const auto points = ach::read_points(
        R"([{"achievementId":5,"apiName":"A","points":10},{"achievementId":6,"apiName":"B","points":null},
            {"achievementId":7,"apiName":"C"},[8,"D",3],{"apiName":"E","achievementId":9,"extra":{}}])");
    ASSERT_TRUE(points);
    const std::map<std::string, ach::HunterPoints, std::less<>> expected{{"A", {5, 10}},
                                                                         {"B", {6, std::nullopt}},
                                                                         {"C", {7, std::nullopt}},
                                                                         {"D", {8, 3}},
                                                                         {"E", {9, std::nullopt}}};
    EXPECT_EQ(*points, expected);
    // One bad record refuses the whole list. 4294967296 is 2^32, one more than an unsigned 32-bit
    // value can hold, and it is refused, not wrapped to 0.
    const char* refused[] = {
        R"({"achievementId":5,"apiName":"A"})",
        R"([{"achievementId":-1,"apiName":"A"}])",
        R"([{"achievementId":1,"apiName":"A","points":4294967296}])",
        R"([{"achievementId":1,"apiName":"A","apiName":"B"}])",
        R"([{"apiName":"A"}])",
    };
    for (const char* body : refused) {
        EXPECT_FALSE(ach::read_points(body)) << body;
    }
}

// Runs the cached fetch against a local server, with both web services pointed at it and a clock
// that moves when a test advances it.
class CommunityDataTest : public ::testing::Test {
  protected:
    // The lookup uses server_, which is declared before endpoints_ and so already exists if the
    // lookup runs during construction.
    CommunityDataTest()
        : endpoints_(runtime::Endpoints::from([this](const std::string& name) -> std::optional<std::string> {
              if (name == "LUMENHAVEN_STEAM_API_URL" || name == "LUMENHAVEN_ACHIEVEMENT_POINTS_URL") {
                  return server_.url();
              }
              return std::nullopt;
          })) {}

    // Passes the same map_ on each call, so a later fetch within one test can be answered from
    // what an earlier one stored.
    const ach::CommunityData& fetch(std::uint32_t app) {
        return *test_support::run_awaitable(ach::community_data(web_, map_, app));
    }

    test_support::FakeHttpServer server_;
    runtime::Endpoints endpoints_;
    runtime::HttpClient http_;
    test_support::FakeClock clock_;
    // Built from the three members above it, so it has to stay declared after them.
    ach::WebAccess web_{http_, endpoints_, clock_};
    ach::CommunityMap map_;
};

TEST_F(CommunityDataTest, FetchesBothRepliesOnceADay) {
    server_.route("GET", "/ISteamUserStats/GetGlobalAchievementPercentagesForApp/v2/", [](const auto&) {
        return test_support::FakeResponse{
            .status = 200,
            .body = R"({"achievementpercentages":{"achievements":[{"name":"A","percent":"12.5"}]}})"};
    });
    server_.route("GET", "/api/apps/10/achievements", [](const auto&) {
        return test_support::FakeResponse{.status = 200,
                                          .body = R"([{"achievementId":77,"apiName":"A","points":5}])"};
    });
    const auto& data = fetch(10);
    EXPECT_FLOAT_EQ(data.percentages.at("A"), 12.5F);
    EXPECT_EQ(data.points.at("A"), (ach::HunterPoints{77, 5}));
    // The order in which the two requests arrive is not part of the contract, so their targets are
    // compared as a set.
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2U);
    std::set<std::string> targets{requests[0].target, requests[1].target};
    EXPECT_EQ(targets,
              (std::set<std::string>{"/ISteamUserStats/GetGlobalAchievementPercentagesForApp/v2/?gameid=10",
                                     "/api/apps/10/achievements"}));

    // One second short of the 86,400 in a day, so the stored data still serves. The next single
    // second reaches the limit and both replies are fetched again, taking the count from 2 to 4.
    clock_.advance(std::chrono::seconds(86'399));
    (void)fetch(10);
    EXPECT_EQ(server_.request_count(), 2U);
    clock_.advance(std::chrono::seconds(1));
    (void)fetch(10);
    EXPECT_EQ(server_.request_count(), 4U);
}

TEST_F(CommunityDataTest, AFailureStandsForADayAndBadRepliesGiveNothing) {
    // Percentages answer 500, points answer an object: both maps stay empty.
    server_.route("GET", "/ISteamUserStats/GetGlobalAchievementPercentagesForApp/v2/",
                  [](const auto&) { return test_support::FakeResponse{.status = 500, .body = "{}"}; });
    server_.route("GET", "/api/apps/20/achievements", [](const auto&) {
        return test_support::FakeResponse{.status = 200, .body = R"({"achievementId":1,"apiName":"A"})"};
    });
    const auto& data = fetch(20);
    EXPECT_TRUE(data.percentages.empty());
    EXPECT_TRUE(data.points.empty());
    // The failed percentages don't keep the points from being requested. The clock stands still
    // before the second fetch, so an unchanged count means that the failure itself was stored and
    // is not retried at once.
    EXPECT_EQ(server_.request_count(), 2U);
    (void)fetch(20);
    EXPECT_EQ(server_.request_count(), 2U);
}

TEST_F(CommunityDataTest, AReplyOverTheCapCountsAsFailed) {
    // Well-formed JSON whose name alone fills the cap, so the surrounding characters push it over
    // and size is the one reason to refuse it.
    const std::string big =
        R"([{"achievementId":1,"apiName":")" + std::string(ach::kReplyCap, 'x') + R"("}])";
    // A chunked reply announces no total length, so the cap has to act on the bytes as they arrive
    // and can't rely on a header.
    server_.route("GET", "/api/apps/30/achievements", [big](const auto&) {
        return test_support::FakeResponse{.status = 200,
                                          .body = big,
                                          .mode = test_support::FakeResponse::Mode::chunked,
                                          .chunk_size = 64 * 1024};
    });
    // Calls get_ok directly: through community_data a refused body and an unreadable one would
    // both look like an empty map.
    EXPECT_FALSE(test_support::run_awaitable(ach::get_ok(http_, server_.url("/api/apps/30/achievements"))));
    const std::string fits = R"([{"achievementId":1,"apiName":"A"}])";
    server_.route("GET", "/api/apps/31/achievements",
                  [fits](const auto&) { return test_support::FakeResponse{.status = 200, .body = fits}; });
    EXPECT_EQ(test_support::run_awaitable(ach::get_ok(http_, server_.url("/api/apps/31/achievements"))),
              fits);
}

TEST(AchievementItem, CarriesRarityPointsAndLinks) {
    // No name is overridden, so the links below are built on the default bases.
    const auto endpoints = runtime::Endpoints::from([](const std::string&) { return std::nullopt; });
    ach::CommunityData community;
    community.percentages["ACH_A"] = 3.5F;
    // The id is known but the points are not: the item carries no points, yet its guide link can
    // still use 4242.
    community.points["ACH_A"] = ach::HunterPoints{4242, std::nullopt};
    const ach::SchemaEntry entry{"ACH_A", "Fast é", "Be quick", "icon.jpg"};
    const auto item = ach::build_achievement(endpoints, 10, std::string("Game"), entry, 1'700'000'000,
                                             community, std::string("76561197960265729"));
    // The id joins app, API name and unlock time in seconds, while unlocked_at holds the same time
    // in milliseconds.
    EXPECT_EQ(item.id, "10:ACH_A:1700000000");
    EXPECT_EQ(item.unlocked_at, 1'700'000'000'000);
    EXPECT_EQ(item.global_percent, 3.5F);
    EXPECT_EQ(item.points, std::nullopt);
    EXPECT_EQ(item.icon_url, std::string(runtime::default_base(runtime::Endpoint::steam_media)) +
                                 "/steamcommunity/public/images/apps/10/icon.jpg");
    const std::string community_site(runtime::default_base(runtime::Endpoint::steam_community));
    EXPECT_EQ(item.links.guide, std::string(runtime::default_base(runtime::Endpoint::achievement_points)) +
                                    "/apps/10/achievements/4242");
    // The search text is the display name, percent-encoded byte by byte as UTF-8: the space
    // becomes %20 and the two bytes of é become %C3%A9.
    EXPECT_EQ(item.links.steam_guides, community_site + "/app/10/guides/?searchText=Fast%20%C3%A9");
    EXPECT_EQ(item.links.all, community_site + "/profiles/76561197960265729/stats/10/achievements");

    // The opposite case, with no schema entry, web data, game name or account. The fallback entry
    // makes its API name from stat and bit, "3" and "7" giving "3_7".
    const auto plain = ach::build_achievement(endpoints, 10, std::nullopt, ach::fallback_entry({"3", "7"}), 5,
                                              ach::CommunityData{}, std::nullopt);
    EXPECT_EQ(plain.api_name, "3_7");
    EXPECT_EQ(plain.name, "Achievement unlocked");
    EXPECT_EQ(plain.icon_url, std::nullopt);
    EXPECT_EQ(plain.global_percent, std::nullopt);
    // Without an id from the points data the guide link leads to a page for the whole game on
    // another site.
    EXPECT_EQ(plain.links.guide,
              std::string(runtime::default_base(runtime::Endpoint::achievement_guides)) + "/steamgame/10");
    // Without a Steam id the link drops the profile part and leads to the game's general
    // achievements page.
    EXPECT_EQ(plain.links.all, community_site + "/stats/10/achievements");
}

}  // namespace
