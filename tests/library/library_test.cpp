/*
 * Checks how a signed-in user's owned games are fetched from Steam, cached in the database and
 * served again, with a real database and a fake Steam server. Most tests set the server's reply,
 * the cached rows, the key or the clock, run the library coroutine to its end through get(), and
 * then compare the source, the rows and the number of requests sent. The database, the clock and
 * the fake server are shared by all steps of a test, so the order of its calls matters. The
 * remaining tests cover the decoding of Steam's reply, the first-seen dates, and how cached rows
 * are read and written as JSON.
 */
#include <gtest/gtest.h>

#include "db/db_test_support.h"
#include "db/game_cache.h"
#include "library/first_seen.h"
#include "library/owned_games.h"
#include "library/signed_in.h"
#include "runtime/text/json.h"
#include "support/curl_global.h"
#include "support/db_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_steam.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"

namespace {

using db::CachedGame;
using library::LibraryError;
using library::LibrarySource;
using library::OwnedLibrary;
using test_support::FakeResponse;
using test_support::FakeSteam;

constexpr std::int64_t kNow = test_support::DbFixture::kStart;
constexpr const char* kUser = "76561198000000001";

// The reply order 620, 10, 440 is neither the order by id nor the order by name, so a test can
// tell which one it got. The second and third games leave out fields to exercise the defaults.
const char* const kThreeGames =
    R"({"response":{"game_count":3,"games":[)"
    R"({"appid":620,"name":"portal 2","playtime_forever":120,"playtime_2weeks":5,"img_icon_url":"abc","rtime_last_played":1690000000},)"
    R"({"appid":10,"name":"Counter-Strike","img_icon_url":"","rtime_last_played":0},)"
    R"({"appid":440,"name":"Team Fortress 2","playtime_forever":7}]}})";

class Library : public test_support::DbFixture {
  protected:
    void SetUp() override {
        DbFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the insert below would run on a database that may not be open.
        if (HasFatalFailure()) {
            return;
        }
        // This row is what makes the user signed in; deleting it is enough to get not_signed_in.
        db_test::exec(*db_, std::string("INSERT INTO user (steam_id, persona_name, "
                                        "avatar_url, created_at) VALUES ('") +
                                kUser + "', 'Me', 'https://a', 1)");
    }

    std::expected<OwnedLibrary, LibraryError> get(bool force = false) {
        return test_support::run_awaitable(library::signed_in_library(*db_, web_, key_source_, force));
    }
    std::string code(const std::expected<OwnedLibrary, LibraryError>& r) {
        return r ? "ok" : std::string(library::error_code(r.error()));
    }
    // Two cached games fetched `age` seconds ago.
    void cache_games(std::int64_t age) {
        // Written in the opposite of the order they are read in: by name, Alpha with id 1 comes
        // before beta with id 2. A negative age puts the fetch time in the future.
        const CachedGame games[] = {{2, "beta", 1, std::nullopt, kNow - age, std::nullopt, 0},
                                    {1, "Alpha", 2, "https://i", kNow - age, 5, 3}};
        ASSERT_TRUE(db::replace_cached_games(*db_, kUser, games));
    }
    std::vector<std::uint32_t> ids(const OwnedLibrary& lib) {
        std::vector<std::uint32_t> out;
        for (const auto& g : lib.games) {
            out.push_back(g.app_id);
        }
        return out;
    }

    FakeSteam steam_;
    runtime::Endpoints endpoints_ = steam_.endpoints();
    runtime::HttpClient http_;
    steam_api::Web web_{http_, endpoints_};
    // Tests may replace this between calls, since the source below reads it anew each time it is
    // asked.
    morvaine_api::ApiKeyResult key_{runtime::Secret("K3Y")};
    // The coroutine reaches key_ through the lambda's captured pointer, so the lambda must outlive
    // each call. Keeping it as a member ensures that; a temporary could be gone when the coroutine
    // resumes.
    library::ApiKeySource key_source_ = [this]() -> boost::asio::awaitable<morvaine_api::ApiKeyResult> {
        co_return key_;
    };
};

TEST_F(Library, FreshFetchKeepsReplyOrderAndCacheAnswersByName) {
    steam_.reply(FakeSteam::kOwnedGames, 200, kThreeGames);
    const auto fresh = get();
    ASSERT_TRUE(fresh) << code(fresh);
    EXPECT_EQ(fresh->source, LibrarySource::fresh);
    EXPECT_EQ(fresh->fetched_at, kNow);
    EXPECT_EQ(ids(*fresh), (std::vector<std::uint32_t>{620, 10, 440}));
    // The icon address is put together from the media base, the app id and the "abc" of the reply.
    EXPECT_EQ(fresh->games[0], (CachedGame{620, "portal 2", 120,
                                           endpoints_.base(runtime::Endpoint::steam_media) +
                                               "/steamcommunity/public/images/apps/620/abc.jpg",
                                           kNow, 1690000000, 5}));
    // An empty icon value and a last-played time of 0 both mean none and become null, while the
    // missing playtimes become 0.
    EXPECT_EQ(fresh->games[1], (CachedGame{10, "Counter-Strike", 0, std::nullopt, kNow, std::nullopt, 0}));

    const auto sent = steam_.requests(FakeSteam::kOwnedGames);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].query, (test_support::QueryPairs{{"key", "K3Y"},
                                                       {"steamid", kUser},
                                                       {"include_appinfo", "1"},
                                                       {"include_played_free_games", "1"},
                                                       {"include_free_sub", "1"}}));

    // Ten seconds is well inside the hour for which a cache counts as fresh. The cached answer
    // keeps the time of the fetch, not the time of this call.
    clock_.set_unix(kNow + 10);
    const auto cached = get();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->source, LibrarySource::cache);
    EXPECT_EQ(cached->fetched_at, kNow);
    EXPECT_EQ(ids(*cached),
              (std::vector<std::uint32_t>{10, 620, 440}));  // NOCASE: "Counter", "portal", "Team"
    EXPECT_EQ(steam_.count(FakeSteam::kOwnedGames), 1U);
}

TEST_F(Library, FreshnessBoundary) {
    steam_.reply(FakeSteam::kOwnedGames, 200, kThreeGames);
    // The limit is exclusive: at 3599 seconds the cache still answers, and at 3600 a request is
    // made. Forcing asks Steam even when the rows are zero seconds old.
    const struct {
        std::int64_t age;
        bool force;
        LibrarySource source;
    } cases[] = {
        {3599, false, LibrarySource::cache},
        {3600, false, LibrarySource::fresh},
        {-500, false, LibrarySource::cache},  // stored in the future: the clock went back
        {0, true, LibrarySource::fresh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        cache_games(c.age);
        // The fake counts requests over the whole test, so only the difference shows what this
        // case sent.
        const std::size_t before = steam_.count(FakeSteam::kOwnedGames);
        const auto r = get(c.force);
        ASSERT_TRUE(r) << code(r);
        EXPECT_EQ(r->source, c.source);
        EXPECT_EQ(steam_.count(FakeSteam::kOwnedGames) - before, c.source == LibrarySource::fresh ? 1U : 0U);
    }
}

TEST_F(Library, FallbackMatrix) {
    const FakeResponse ok{.status = 200, .body = kThreeGames};
    const FakeResponse reset{.status = 200, .body = kThreeGames, .mode = FakeResponse::Mode::reset};
    // Failures of Steam or the network fall back to an old cache, even a rejected key (401);
    // without one they give their own error. Key problems never fall back: both such cases have
    // cached rows and still answer with an error.
    const struct {
        const char* label;
        std::optional<morvaine_api::ApiKeyResult> key;  // none: the default key
        FakeResponse reply;
        bool with_stale_cache;
        std::string expected;  // error code, or the source
    } cases[] = {
        {"no key, stale cache", morvaine_api::ApiKeyResult{std::nullopt}, ok, true, "no_api_key"},
        {"key store error, stale cache",
         morvaine_api::ApiKeyResult{std::unexpected(keychain::KeychainError::tool("locked"))}, ok, true,
         "key_store_error"},
        {"500 with cache", {}, {.status = 500, .body = "x"}, true, "stale_cache"},
        {"500 without cache", {}, {.status = 500, .body = "x"}, false, "steam_error"},
        {"401 with cache", {}, {.status = 401}, true, "stale_cache"},
        {"403 without cache", {}, {.status = 403}, false, "invalid_api_key"},
        {"401 without cache", {}, {.status = 401}, false, "invalid_api_key"},
        {"bad body without cache", {}, {.status = 200, .body = "{"}, false, "network_error"},
        {"no response member, cache", {}, {.status = 200, .body = "{}"}, true, "stale_cache"},
        {"connection reset without cache", {}, reset, false, "network_error"},
        {"connection reset with cache", {}, reset, true, "stale_cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes what the previous case left, so that the cases without a cache really have none.
        db_test::exec(*db_, "DELETE FROM game_cache");
        if (c.with_stale_cache) {
            // At 4000 seconds the rows are past the limit of 3600, so they cannot answer before
            // Steam has been asked.
            cache_games(4000);
        }
        // Two levels of optional meet here. An empty c.key selects the default key, while a filled
        // one that holds nullopt is a real result saying that no key is stored.
        key_ = c.key.value_or(morvaine_api::ApiKeyResult{runtime::Secret("K3Y")});
        steam_.reply(FakeSteam::kOwnedGames, c.reply);
        const std::size_t before = steam_.count(FakeSteam::kOwnedGames);
        const auto r = get();
        if (r) {
            EXPECT_EQ(library::to_string(r->source), c.expected);
            // A fallback answer reports when its rows were fetched, so the caller can tell how old
            // they are.
            EXPECT_EQ(r->fetched_at, kNow - 4000);
            EXPECT_EQ(ids(*r), (std::vector<std::uint32_t>{1, 2}));
        } else {
            EXPECT_EQ(code(r), c.expected);
        }
        // Key errors come before any request. (curl resends once when a reused connection is reset.)
        const bool key_problem = c.expected == "no_api_key" || c.expected == "key_store_error";
        if (key_problem) {
            EXPECT_EQ(steam_.count(FakeSteam::kOwnedGames), before);
        } else {
            EXPECT_GE(steam_.count(FakeSteam::kOwnedGames), before + 1);
        }
    }
}

TEST_F(Library, PrivateProfileEmptiesTheCache) {
    cache_games(4000);
    // The reply has a games list but no game_count, which is read as an empty library. It is a
    // success, so it replaces the cached rows instead of falling back to them.
    steam_.reply(FakeSteam::kOwnedGames, 200, R"({"response":{"games":[{"appid":1}]}})");
    const auto r = get();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->source, LibrarySource::fresh);
    EXPECT_TRUE(r->games.empty());
    EXPECT_TRUE(db::read_cached_games(*db_, kUser)->empty());
    // An empty cache is never fresh: the next call asks again.
    EXPECT_EQ(get()->source, LibrarySource::fresh);
    EXPECT_EQ(steam_.count(FakeSteam::kOwnedGames), 2U);
}

TEST_F(Library, NotSignedIn) {
    db_test::exec(*db_, "DELETE FROM user");
    // The user is looked up before anything is sent, so the request count stays at zero.
    EXPECT_EQ(code(get()), "not_signed_in");
    EXPECT_EQ(steam_.count(FakeSteam::kOwnedGames), 0U);
}

TEST_F(Library, FirstSeenSeeding) {
    // The first library ever loaded is empty: nothing is stored, so the next one
    // still counts as first.
    steam_.reply(FakeSteam::kOwnedGames, 200, R"({"response":{"game_count":0}})");
    // Forced, so that each step here goes to Steam; otherwise a recent cache could answer and the
    // new reply would not be read.
    ASSERT_TRUE(get(true));
    EXPECT_TRUE(library::read_first_seen(*db_)->empty());

    steam_.reply(FakeSteam::kOwnedGames, 200,
                 R"({"response":{"game_count":2,"games":[{"appid":1},{"appid":2}]}})");
    clock_.set_unix(kNow + 100);
    ASSERT_TRUE(get(true));
    steam_.reply(FakeSteam::kOwnedGames, 200,
                 R"({"response":{"game_count":3,"games":[{"appid":1},{"appid":2},{"appid":3}]}})");
    clock_.set_unix(kNow + 200);
    ASSERT_TRUE(get(true));
    // A cache answer seeds as well (nothing new here), and later dates never
    // replace earlier ones.
    clock_.set_unix(kNow + 300);
    // The last fetch was 100 seconds ago, so the cache may answer.
    ASSERT_EQ(get(false)->source, LibrarySource::cache);
    auto rows = *library::read_first_seen(*db_);
    // The rows are sorted first so that the comparison does not depend on the order in which they
    // are read.
    std::ranges::sort(rows, {}, &library::FirstSeen::app_id);
    // Games 1 and 2 came with the first library that had games and get 0, not kNow + 100, since it
    // is unknown how long they were owned. Game 3 appeared later and gets the time of its fetch.
    EXPECT_EQ(rows, (std::vector<library::FirstSeen>{{1, 0}, {2, 0}, {3, kNow + 200}}));
    EXPECT_EQ(runtime::json::dump(library::to_json(std::vector<library::FirstSeen>{{1, 0}, {3, 5}})),
              R"([{"app_id":1,"first_seen":0},{"app_id":3,"first_seen":5}])");

    // owned_games alone (friends' libraries) never seeds.
    steam_.reply(FakeSteam::kOwnedGames, 200, R"({"response":{"game_count":1,"games":[{"appid":99}]}})");
    // Uses another account's id and goes below signed_in_library, so game 99 is fetched without a
    // first-seen row and the count stays at three.
    ASSERT_TRUE(test_support::run_awaitable(library::owned_games(*db_, web_, key_source_, "other", true)));
    EXPECT_EQ(library::read_first_seen(*db_)->size(), 3U);
}

TEST(OwnedGamesDecode, Table) {
    // Missing members are tolerated where an empty library makes sense, and unknown ones are
    // ignored. A wrong type, a negative number, a repeated key or a missing appid fails the whole
    // reply. The playtime 4294967296 is one more than 32 unsigned bits can hold and is refused,
    // not wrapped to 0.
    const struct {
        const char* body;
        std::optional<std::size_t> games;  // none: decode failure
    } cases[] = {
        {R"({"response":{}})", 0},
        {R"({"response":{"games":[{"appid":1}]}})", 0},  // no game_count: empty whatever games holds
        {R"({"response":{"game_count":1}})", 0},
        {R"({"response":{"game_count":1,"games":[{"appid":1}]}})", 1},
        {R"({"response":{"game_count":1,"games":[{"appid":1,"extra":[]}],"more":1}})", 1},
        {R"({"response":{"game_count":1,"games":[{"appid":1.0}]}})", std::nullopt},
        {R"({"response":{"game_count":1,"games":[{"appid":-1}]}})", std::nullopt},
        {R"({"response":{"game_count":1,"games":[{"name":"x"}]}})", std::nullopt},
        {R"({"response":{"game_count":1,"games":[{"appid":1,"playtime_forever":4294967296}]}})",
         std::nullopt},
        {R"({"response":{"game_count":1,"games":[{"appid":1,"name":null}]}})", std::nullopt},
        {R"({"response":{"game_count":1,"games":[{"appid":1,"appid":2}]}})", std::nullopt},
        {R"({"response":{"game_count":1,"games":null}})", std::nullopt},
        {R"({"response":{"game_count":-1}})", std::nullopt},
        {R"({"response":null})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto decoded = library::decode_owned_games(c.body);
        // Stops here when the outcomes differ, so c.games is known to hold a value when it is read
        // below.
        ASSERT_EQ(decoded.has_value(), c.games.has_value());
        if (decoded) {
            EXPECT_EQ(decoded->size(), *c.games);
        }
    }
}

TEST_F(Library, CacheRowsAndJson) {
    // Inserted with plain SQL to get column values that the normal write may not produce: a NULL
    // two-week playtime, which reads as 0, and an icon and last-played time that are left out and
    // read as none.
    db_test::exec(*db_, std::string("INSERT INTO game_cache (steam_id, app_id, "
                                    "name, playtime_minutes, fetched_at, "
                                    "playtime_2weeks) VALUES ('") +
                            kUser + "', 7, 'N', 3, 9, NULL)");
    const auto rows = db::read_cached_games(*db_, kUser);
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, (std::vector<CachedGame>{{7, "N", 3, std::nullopt, 9, std::nullopt, 0}}));
    EXPECT_EQ(db::find_cached_game(*rows, 7)->name, "N");
    EXPECT_EQ(db::find_cached_game(*rows, 8), std::nullopt);
    EXPECT_EQ(library::write_library(OwnedLibrary{*rows, 9, LibrarySource::stale_cache}),
              R"({"games":[{"app_id":7,"name":"N","playtime_minutes":3,"icon_url":null,"fetched_at":9,)"
              R"("last_played":null,"playtime_2weeks":0}],"fetched_at":9,"source":"stale_cache"})");

    // One past the largest 32-bit id. The read must fail as a whole; cutting the value down would
    // turn it into app 0.
    db_test::exec(*db_, std::string("UPDATE game_cache SET app_id = 4294967296"));
    EXPECT_FALSE(db::read_cached_games(*db_, kUser).has_value());
    // The id is made valid again so that the text in the time column is the only fault left.
    // SQLite lets text that is not a number stay in a column meant for integers, so the reader has
    // to check the type itself.
    db_test::exec(*db_, std::string("UPDATE game_cache SET app_id = 7, fetched_at = 'soon'"));
    EXPECT_FALSE(db::read_cached_games(*db_, kUser).has_value());
}

}  // namespace
