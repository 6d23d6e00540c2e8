// Latest build configurations: the version table's reading, which lookups may be made at all, the cache's
// freshness counted in requests against the loopback version service, and the update rule.
#include "battlenet/versions.h"

#include <chrono>

#include <gtest/gtest.h>

#include "battlenet/version_table.h"
#include "runtime/async/async.h"
#include "runtime/http/http_client.h"
#include "support/curl_global.h"
#include "support/fake_battlenet.h"
#include "support/fake_clock.h"
#include "support/product_db_writer.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

using namespace std::chrono_literals;
using test_support::FakeResponse;

TEST(VersionTable, FirstRowOfTheRegionDecides) {
    struct Case {
        const char* name;
        std::string table;
        std::optional<std::string> latest;
    };
    // Column names end at the first "!", so "Region!A!B" is Region. A row too short to have the
    // region column is skipped, but the first row whose region matches settles the answer even if
    // its build is empty or missing: "eu|" followed by "eu|hhh" gives nothing, not "hhh".
    const Case cases[] = {
        {"typed header, comments before and between rows",
         "## seqn = 1\nRegion!STRING:0|BuildConfig!HEX:16\n## x\nus|aaa\n\n   \neu|bbb\n", "bbb"},
        {"columns in another order", "BuildConfig!HEX:16|CDN|Region!STRING:0\nccc|x|eu\n", "ccc"},
        {"CR line ends", "Region|BuildConfig\r\neu|ddd\r\n", "ddd"},
        {"values are not trimmed", "Region|BuildConfig\neu| eee \n", " eee "},
        {"region compared exactly", "Region|BuildConfig\nEU|fff\neu |ggg\n", std::nullopt},
        {"first match with an empty build config", "Region|BuildConfig\neu|\neu|hhh\n", std::nullopt},
        {"first match too short for build config", "Region|X|BuildConfig\neu|1\neu|1|iii\n", std::nullopt},
        {"short rows passed over", "X|Region|BuildConfig\neu\neu|eu|jjj\n", "jjj"},
        {"no build config column", "Region!STRING:0|CDNConfig!HEX:16\neu|kkk\n", std::nullopt},
        {"no region column", "Name|BuildConfig\neu|lll\n", std::nullopt},
        {"name before the first !", "Region!A!B|BuildConfig!C\neu|mmm\n", "mmm"},
        {"only comments", "## nothing\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(battlenet::latest_build_config(c.table, "eu"), c.latest) << c.name;
    }
}

TEST(VersionUrl, OnlyPlainRegionsAndUidsAreLookedUp) {
    // The region becomes the first label of the host name and the uid one segment of the path.
    EXPECT_EQ(battlenet::version_url("https://version.battle.net", "us", "wow"),
              "https://us.version.battle.net/v2/products/wow/versions");
    // Scheme and port of the base are kept. A uid may contain dots and underscores, which a region
    // may not need but a path segment can hold.
    EXPECT_EQ(battlenet::version_url("http://localhost:81", "eu-2", "w.o-w_1"),
              "http://eu-2.localhost:81/v2/products/w.o-w_1/versions");
    // Each pair would change the shape of the address. "evil.example/x#" would end the host early
    // and turn the rest into a fragment, a slash or question mark would split the path, ".." would
    // climb out of it, and "%2F" is an encoded slash. A dot in the region adds a host label, and
    // 64 characters exceed the 63 that DNS allows for one.
    const std::pair<std::string, std::string> refused[] = {
        {"evil.example/x#", "wow"},
        {"us", "a/b"},
        {"us", "a?b"},
        {"us", ""},
        {"", "wow"},
        {"us", ".."},
        {std::string(64, 'a'), "wow"},
        {"us.evil", "wow"},
        {"us", "w%2F"},
    };
    for (const auto& [region, uid] : refused) {
        EXPECT_EQ(battlenet::version_url("https://version.battle.net", region, uid), std::nullopt)
            << region << " " << uid;
    }
    // The longest label DNS allows is still accepted, which puts the limit exactly between 63 and
    // 64.
    EXPECT_TRUE(battlenet::version_url("https://version.battle.net", std::string(63, 'a'), "wow"));
}

TEST(UpdatePending, NeedsALatestAnInstalledBuildAndADifference) {
    EXPECT_TRUE(battlenet::update_pending("bbb", "aaa"));
    EXPECT_FALSE(battlenet::update_pending("aaa", "aaa"));
    // An empty installed build means it is not known, so a difference from the latest proves
    // nothing and no update is reported.
    EXPECT_FALSE(battlenet::update_pending("bbb", ""));
    EXPECT_FALSE(battlenet::update_pending(std::nullopt, "aaa"));
    EXPECT_FALSE(battlenet::update_pending(std::nullopt, ""));
}

// The client and cache are shared by the lookups within one test, so the fake's request count
// tells a cached answer from a new request.
class VersionLookups : public ::testing::Test {
  protected:
    // Runs the asynchronous lookup to its end and returns the result. An empty base means the fake
    // service; a test gives another one to reach a port where nothing listens.
    std::optional<std::string> latest(const std::string& region, const std::string& uid,
                                      const std::string& base = "") {
        return test_support::run_awaitable(battlenet::latest_build(
            battlenet::VersionService{http_, base.empty() ? fake_.base() : base, cache_}, region, uid));
    }

    test_support::FakeBattlenet fake_;
    // Must come before cache_, which is built from it.
    test_support::FakeClock clock_;
    battlenet::VersionCache cache_{clock_};
    runtime::HttpClient http_;
};

TEST_F(VersionLookups, AnswersAndFailuresStayFreshFor1800WholeSeconds) {
    fake_.latest("eu", "wow", "bbb");
    // A server error, and the 404 that "d3" gets for having no reply set, are to be remembered
    // just like a real answer.
    fake_.reply("eu", "s2", FakeResponse{.status = 500, .body = "down"});
    EXPECT_EQ(latest("eu", "wow"), "bbb");
    EXPECT_EQ(latest("eu", "s2"), std::nullopt);
    EXPECT_EQ(latest("eu", "d3"), std::nullopt);  // 404
    // Age is counted in whole seconds: 1799.999 s counts as 1799, which is still below 1800.
    clock_.advance(1799s + 999ms);
    // The service now has new answers for all three, so an old result below can come from nowhere
    // but the cache.
    fake_.latest("eu", "wow", "ccc");
    fake_.latest("eu", "s2", "ddd");
    fake_.latest("eu", "d3", "eee");
    EXPECT_EQ(latest("eu", "wow"), "bbb");
    EXPECT_EQ(latest("eu", "s2"), std::nullopt);
    EXPECT_EQ(latest("eu", "d3"), std::nullopt);
    EXPECT_EQ(fake_.count(), 3U);
    // This last millisecond brings the age to exactly 1800 s, where an entry is no longer fresh.
    clock_.advance(1ms);
    EXPECT_EQ(latest("eu", "wow"), "ccc");
    EXPECT_EQ(latest("eu", "s2"), "ddd");
    EXPECT_EQ(latest("eu", "d3"), "eee");
    // Three requests from the first round and three from after the expiry; the round in between
    // added none.
    EXPECT_EQ(fake_.count(), 6U);
}

TEST_F(VersionLookups, EmptyRegionIsUsAndUnfitTextsMakeNoRequest) {
    fake_.latest("us", "wow", "aaa");
    // The empty region is turned into "us" before the cache key is formed, so this call fills the
    // entry that the next one finds.
    EXPECT_EQ(latest("", "wow"), "aaa");
    EXPECT_EQ(latest("us", "wow"), "aaa");  // the same key
    EXPECT_EQ(fake_.count("us", "wow"), 1U);
    for (const auto& [region, uid] : std::vector<std::pair<std::string, std::string>>{
             {"evil.example/x#", "wow"}, {"us", "a/b"}, {"us", ".."}, {std::string(64, 'e'), "wow"}}) {
        EXPECT_EQ(latest(region, uid), std::nullopt) << region << uid;
    }
    // The four unfit pairs added nothing to the single request made for "us" and "wow".
    EXPECT_EQ(fake_.count(), 1U);
    // The outer optional says whether the cache has an entry, the inner one whether there is a
    // build. in_place makes the outer one full and the inner one empty: the refusal is remembered
    // as "no build". The key is the region, a slash and the uid.
    EXPECT_EQ(cache_.fresh("evil.example/x#/wow"), std::optional<std::optional<std::string>>(std::in_place));
}

TEST_F(VersionLookups, ARefusedOrStalledServiceIsNoUpdate) {
    // Nothing listens on this port, so the connection itself fails and must end as no answer, not
    // as an error.
    EXPECT_EQ(latest("eu", "wow", "http://localhost:" + std::to_string(test_support::closed_port())),
              std::nullopt);
    // The body holds a matching row, so taking it in spite of the reset connection would give
    // "abc".
    fake_.reply(
        "eu", "s2",
        FakeResponse{
            .status = 200, .body = "Region|BuildConfig\neu|abc\n", .mode = FakeResponse::Mode::reset});
    EXPECT_EQ(latest("eu", "s2"), std::nullopt);
}

TEST(GamesWithUpdates, MarksEachGameAgainstItsRegionsLatestBuild) {
    namespace pb = test_support::product_db;
    const test_support::TempHome home;
    const auto agent = home.root() / "agent";
    // One game for each outcome: "wow" differs from the latest, "s2" matches it under the default
    // region, "d3" has no installed build to compare, and "fenris" gets no answer.
    test_support::write_file(agent / "product.db",
                             pb::install({.uid = "wow", .region = "eu", .build_config = "old"}) +
                                 pb::install({.uid = "s2", .region = "", .build_config = "same"}) +
                                 pb::install({.uid = "d3", .region = "kr", .build_config = ""}) +
                                 pb::install({.uid = "fenris", .region = "eu", .build_config = "x"}));
    test_support::FakeBattlenet fake;
    fake.latest("eu", "wow", "new");
    fake.latest("us", "s2", "same");
    fake.latest("kr", "d3", "new");
    fake.reply("eu", "fenris", FakeResponse{.status = 404});
    test_support::FakeClock clock;
    // Starts out empty, so the request count at the end reflects this single pass.
    battlenet::VersionCache cache(clock);
    runtime::HttpClient http;
    runtime::Runtime runtime(test_support::small_runtime());
    const auto games = test_support::run_awaitable(battlenet::games_with_updates(
        runtime, {agent, "https://art"}, battlenet::VersionService{http, fake.base(), cache}));
    // Stops here if a game is missing, since the checks below index by position in the order of
    // product.db.
    ASSERT_EQ(games.size(), 4U);
    EXPECT_TRUE(games[0].update_pending);
    EXPECT_FALSE(games[1].update_pending);
    EXPECT_FALSE(games[2].update_pending);
    EXPECT_FALSE(games[3].update_pending);
    // One request per game. "d3" is looked up too, although its empty build rules out an update
    // whatever the answer is.
    EXPECT_EQ(fake.count(), 4U);
}

}  // namespace
