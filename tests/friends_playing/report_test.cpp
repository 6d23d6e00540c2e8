// friends_playing_get through the dispatcher: one scenario of seven people against the loopback Steam and
// product fakes, the report cache, and the bounded-concurrency helper the report runs its reads with.
#include "friends_playing/report.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "crowdsource/estimate.h"
#include "db/db.h"
#include "db/db_test_support.h"
#include "friends_playing/commands.h"
#include "morvaine_api/api_key.h"
#include "runtime/async/bounded.h"
#include "runtime/async/semaphore.h"
#include "runtime/command/dispatcher.h"
#include "support/curl_global.h"
#include "support/db_fixture.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/fake_clock.h"
#include "support/fake_product.h"
#include "support/fake_steam.h"
#include "support/io_thread.h"
#include "support/loopback_endpoints.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

using namespace std::chrono_literals;
using steam_local::InstalledSteamGame;
using test_support::FakeResponse;
using test_support::FakeSteam;
using Lines = std::vector<std::pair<std::string, std::string>>;

// Runs friends_playing_get end to end on fakes, then tests its parts alone. The fixture's
// dispatcher works on an I/O thread while the test thread fills the fake servers, the database and
// the installed list, sends a call through answer() and compares the JSON text that comes back.
// Data must be in place before the call that reads it, and the fake clock decides both which play
// is recent and when a cached report is stale. The last tests use no fixture: they call the
// grouping and filter functions directly, or poll an io_context by hand to fix the order of
// coroutine steps.
constexpr std::int64_t kNow = 1'700'000'000;
constexpr std::int64_t kDay = 86'400;
constexpr const char* kUser = "76561198000000001";
constexpr const char* kKey = "K3Y-SECRET";

// The base lies 100,000,000 above the range of kUser, so the small numbers used here never give a
// friend the user's own id.
std::string steam_id(int n) {
    return std::to_string(76561198100000000LL + n);
}

// One row of a fake library. A last_played of 0 is sent as it stands and comes out of the report
// as null, as the expected text for Alice and bob shows. The default of 100 total minutes is what
// the scenario's playtime_minutes of 100 comes from.
struct Owned {
    std::uint32_t app_id;
    std::string name;
    std::uint32_t minutes_2weeks = 0;
    std::int64_t last_played = 0;
    std::uint32_t minutes = 100;
};

// Builds a successful owned-games reply. An empty vector would still give a games array and a
// count of 0, which is a different body from the bare response object that stands for a hidden
// library.
FakeResponse library(const std::vector<Owned>& games) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& g : games) {
        list.push_back({{"appid", g.app_id},
                        {"name", g.name},
                        {"playtime_forever", g.minutes},
                        {"playtime_2weeks", g.minutes_2weeks},
                        {"img_icon_url", "icon"},
                        {"rtime_last_played", g.last_played}});
    }
    const nlohmann::json body = {{"response", {{"game_count", games.size()}, {"games", list}}}};
    return FakeResponse{.status = 200, .body = body.dump()};
}

// The categories text is pasted in unquoted, so it has to be a JSON array already, such as [1,2].
std::string store_item(std::uint32_t id, const std::string& categories) {
    return R"({"appid":)" + std::to_string(id) + R"(,"categories":{"supported_player_categoryids":)" +
           categories + "}}";
}

// The two state values are set independently, so a test can describe a game that is not fully
// installed but still has flags set.
InstalledSteamGame installed(std::uint32_t app_id, bool fully, std::uint64_t flags) {
    InstalledSteamGame g;
    g.app_id = app_id;
    g.fully_installed = fully;
    g.state_flags = flags;
    return g;
}

// Members are built in the order they are declared, and several depend on earlier ones: objects_
// takes the servers' URLs, and dispatcher_ takes rows(), which reads objects_. Moving a member can
// make another read it before it exists.
class Report : public ::testing::Test {
  protected:
    // This body runs after all members are built, so the dispatcher already exists when the
    // database, the cache and the lookup permits are handed to the app's states. A call sent
    // through answer() comes later still and finds all three.
    Report() {
        db_ = test_support::open_app_db(home_, clock_);
        app_.states().manage(db_);
        app_.states().manage(cache_);
        app_.states().manage(std::make_shared<crowdsource::LookupPermits>());
    }

    std::vector<runtime::CommandRow> rows() {
        // The last entry is a coroutine that reads installed_ when it is called, not when the rows
        // are built. That is why scenario() can fill the list after the dispatcher has been
        // constructed.
        return friends_playing::commands(
            {objects_.web, objects_.key_cache, objects_.region_cache,
             morvaine_api::Client(objects_.http, objects_.endpoints),
             [this]() -> boost::asio::awaitable<std::vector<InstalledSteamGame>> { co_return installed_; }});
    }
    std::string answer(const std::string& scope, bool force = false) {
        // The scope goes into the arguments without escaping, so it must not hold quotes or
        // backslashes. A failed reply is itself JSON text, which is why the expected errors keep
        // their quotes, as in error: "steam_error".
        const auto reply = test_support::call_and_wait(
            dispatcher_, "friends_playing_get",
            R"({"scope":")" + scope + R"(","force":)" + (force ? "true" : "false") + "}");
        return reply.ok ? reply.json : "error: " + reply.json;
    }
    void sign_in() { db_test::sign_in(*db_, kUser); }
    void store_key() { objects_.store_api_key(kKey); }
    void friends(const std::vector<std::string>& ids) {
        // Sets the list for kUser alone, so a test has to sign in as that user for these friends
        // to be found.
        steam_.friend_lists({{kUser, {.status = 200, .body = FakeSteam::friend_list_body(ids)}}});
    }

    // Seven friends: Alice, bob and Carol play; dave and friend 6 (no summary) hide their libraries; friend
    // 5's library fails; Eve plays a game she does not own and nothing recent. With `held_libraries`, the
    // listed libraries' replies wait until the Steam server's release().
    void scenario(bool held_libraries = false) {
        sign_in();
        store_key();
        // Friend 7 is put first and friend 6 has no summary below. The order is not that of the
        // names, so a sorted result cannot come from the list order by chance.
        friends({steam_id(7), steam_id(1), steam_id(2), steam_id(3), steam_id(4), steam_id(5), steam_id(6)});
        steam_.players({
            FakeSteam::player_json(steam_id(1), "Alice"),
            FakeSteam::player_json(steam_id(2), "bob", "40"),
            FakeSteam::player_json(steam_id(3), "Carol", "10"),
            FakeSteam::player_json(steam_id(4), "dave"),
            FakeSteam::player_json(steam_id(5), "Fay"),
            FakeSteam::player_json(steam_id(7), "Eve", "50"),
        });
        steam_.set_latency(100ms);
        // Games 10 and 80 each have three recent players and 90 minutes in all (30 + 60 + 0 and 40
        // + 20 + 30), so only the name can order them. Game 20 has two players and the same 90
        // minutes. The games that bob and Eve are running, 40 and 50, are in neither one's
        // library.
        std::map<std::string, FakeResponse> libraries{
            {steam_id(1), library({{10, "zeta Squad", 30},
                                   {80, "Alpha Arena", 40},
                                   {20, "Mid Game", 0, kNow - 13 * kDay},
                                   {30, "Old Game", 0, kNow - 15 * kDay},
                                   {90, "Odd Categories", 5},
                                   {95, "No Categories", 5}})},
            {steam_id(2), library({{10, "zeta Squad", 60}, {80, "Alpha Arena", 20}})},
            {steam_id(3), library({{10, "zeta Squad", 0, kNow - 100 * kDay},
                                   {80, "Alpha Arena", 30},
                                   {20, "Mid Game", 90, kNow - 100 * kDay}})},
            {steam_id(4), FakeResponse{.status = 200, .body = R"({"response":{}})"}},
            {steam_id(5), FakeResponse{.status = 500}},
            {steam_id(7), library({{60, "Quiet Game", 0, kNow - 40 * kDay}})},
            {kUser, library({{20, "Mid Game", 0}})},
        };
        // The loop takes references because held must change in the map itself, before the map is
        // moved into the fake. The user's own library is held along with the friends'.
        for (auto& [id, reply] : libraries) {
            reply.held = held_libraries;
        }
        steam_.libraries(std::move(libraries));
        // There are no entries for 90 and 95, whose metadata comes from the rows inserted below
        // instead.
        steam_.store_catalogue({{10, store_item(10, "[1,2]")},
                                {20, store_item(20, "[38]")},
                                {80, store_item(80, "[49]")},
                                {30, store_item(30, "[1]")}});
        // Rows the store could never give: categories that are not an array of u32, or none at all.
        db_test::exec(*db_,
                      "INSERT INTO app_metadata (app_id, is_multiplayer, category_ids, fetched_at) VALUES "
                      "(90, 1, '[1,-1]', " +
                          std::to_string(kNow) + "), (95, 1, NULL, " + std::to_string(kNow) + ")");
        // Game 80 is complete with flags 4. Game 10 is not complete and has flags 6, which is 4 +
        // 2, and the report is expected to call it installed with an update pending.
        installed_ = {installed(80, true, 4), installed(10, false, 6)};
        // The speed that the download estimates are worked out from. Without a measured speed
        // there would be no rate to turn a size into seconds.
        db_test::exec(*db_, "INSERT INTO speed_test_result (mbps, measured_at) VALUES (100.0, 1)");
        // The three sizes are equal, so the expected 5,000,000,000 bytes does not depend on how
        // they are combined.
        product_.set_installation_sizes(10, {5'000'000'000, 5'000'000'000, 5'000'000'000});
        // Replies with the requirement of game 20 whichever app is asked for. Game 20 has no crowd
        // sizes here, so its size has to come from this text: 25 GB is read as 25,000,000,000
        // bytes, in decimal units.
        steam_.server().route("GET", "/api/appdetails", [](const test_support::RecordedRequest&) {
            return FakeResponse{
                .status = 200,
                .body =
                    R"({"20":{"success":true,"data":{"linux_requirements":{"minimum":"Storage: 25 GB"}}}})"};
        });
    }

    // Counts requests that reached the fake server, so a test can tell a report served from the
    // cache from one computed again.
    [[nodiscard]] std::size_t library_reads() const { return steam_.count(FakeSteam::kOwnedGames); }

    test_support::TempHome home_;
    test_support::FakeClock clock_{kNow};
    std::shared_ptr<db::Db> db_;
    // The test holds the same cache object that the constructor hands to the app, so entries last
    // from one call to the next within a test and start empty in the next one.
    std::shared_ptr<friends_playing::ReportCache> cache_ = std::make_shared<friends_playing::ReportCache>();
    test_support::FakeSteam steam_;
    test_support::FakeProduct product_;
    test_support::IoThread io_;
    test_support::FakeApp app_;
    test_support::TestObjects objects_{test_support::loopback_endpoints({
        {runtime::Endpoint::steam_api, steam_.server().url()},
        {runtime::Endpoint::steam_store, steam_.server().url()},
        {runtime::Endpoint::steam_assets, steam_.server().url()},
        {runtime::Endpoint::steam_media, steam_.server().url()},
        {runtime::Endpoint::product_api, product_.base_url()},
    })};
    const lib::LongLived long_lived_ = objects_.long_lived();
    // Declared ahead of the dispatcher because the callback in rows() reads it, and it has to
    // outlive calls that are still running.
    std::vector<InstalledSteamGame> installed_;
    runtime::Dispatcher dispatcher_{rows(), app_, long_lived_.record, io_.executor()};
    // Declared last, so it starts after the dispatcher and the fakes exist and is destroyed before
    // them.
    test_support::IoThread::Running running_ = io_.start({objects_.reach()});
};

TEST_F(Report, TheScenarioReportsRecentMultiplayerGamesWithTheUsersState) {
    scenario(/*held_libraries=*/true);
    // The libraries stay unanswered until a second read has begun beside the first, then all are answered.
    auto answering = std::async(std::launch::async, [this] { return answer("friends"); });
    // The result is only stored here and asserted after the release and the get(). Asserting at
    // once would leave the test on failure with the replies still held, and the destructor of a
    // future from std::async waits for its task.
    const bool side_by_side = steam_.server().wait_for_requests(FakeSteam::kOwnedGames, 2, 30s);
    steam_.server().release();
    const std::string text = answering.get();
    ASSERT_TRUE(side_by_side) << "no second library read began while the first was unanswered";
    const auto report = nlohmann::ordered_json::parse(text);
    // Games by friends, then minutes (equal here: 90), then lowered name; 40 (single player), 30 (15 days),
    // 60 (nothing recent), 90 and 95 (categories) are not listed.
    std::vector<std::uint32_t> ids;
    for (const auto& g : report["games"]) {
        ids.push_back(g["app_id"].get<std::uint32_t>());
    }
    // Rows 90 and 95 have is_multiplayer set to 1 and five recent minutes each, yet are left out:
    // the category text decides, not the flag.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{80, 10, 20}));
    EXPECT_EQ(report["friend_count"], 7);
    // Friend 6 has no summary and is named by the id. That name comes before dave although friend
    // 4 is listed before friend 6, so the names are put in order and do not follow the list.
    EXPECT_EQ(report["hidden_friends"].dump(), R"({"count":2,"names":[")" + steam_id(6) + R"(","dave"]})");
    // Friend 5, whose library request gets status 500. A failed read is counted apart from the
    // hidden libraries and does not fail the whole report.
    EXPECT_EQ(report["failed_friends"], 1);
    EXPECT_EQ(report["fetched_at"], kNow);

    // Carol plays 10 now with no recent minutes and comes first; then by minutes.
    const auto& zeta = report["games"][1];
    EXPECT_EQ(
        zeta["friends"].dump(),
        R"([{"steam_id":")" + steam_id(3) +
            R"(","persona_name":"Carol","avatar_url":"https://avatars.example/)" + steam_id(3) +
            R"(.jpg","last_played":)" + std::to_string(kNow - 100 * kDay) +
            R"(,"minutes_2weeks":0,"playtime_minutes":100,"playing_now":true},{"steam_id":")" + steam_id(2) +
            R"(","persona_name":"bob","avatar_url":"https://avatars.example/)" + steam_id(2) +
            R"(.jpg","last_played":null,"minutes_2weeks":60,"playtime_minutes":100,"playing_now":false},)"
            R"({"steam_id":")" +
            steam_id(1) + R"(","persona_name":"Alice","avatar_url":"https://avatars.example/)" + steam_id(1) +
            R"(.jpg","last_played":null,"minutes_2weeks":30,"playtime_minutes":100,"playing_now":false}])");
    EXPECT_EQ(zeta["minutes_2weeks"], 90);
    // Installed with an update pending: a download from the crowd (5e9 B at 100 Mbps).
    EXPECT_EQ(zeta["installed"], true);
    EXPECT_EQ(zeta["update_pending"], true);
    // 5e9 bytes are 4e10 bits, or 400 s at 100 Mbps. The expected 471 is about 400 / 0.85, so the
    // estimate allows for less than the measured speed.
    EXPECT_EQ(zeta["download"].dump(),
              R"({"status":"ready","size_bytes":5000000000,"size_source":"crowd","estimate_seconds":471})");
    EXPECT_TRUE(zeta["price"].is_object());
    EXPECT_EQ(zeta["price"]["app_id"], 10);

    // Installed and up to date: no download. Not owned: a price row.
    const auto& alpha = report["games"][0];
    EXPECT_EQ(alpha["installed"], true);
    EXPECT_EQ(alpha["update_pending"], false);
    EXPECT_TRUE(alpha["download"].is_null());
    EXPECT_EQ(alpha["owned"], false);
    EXPECT_TRUE(alpha["price"].is_object());

    // Owned by the user: no price. Alice's 13-day-old play counts; Carol's recent minutes with an old date
    // too.
    const auto& mid = report["games"][2];
    EXPECT_EQ(mid["owned"], true);
    EXPECT_TRUE(mid["price"].is_null());
    EXPECT_EQ(mid["friends"].size(), 2U);
    // Carol leads on minutes, 90 against Alice's 0, although Alice played far more recently: the
    // date decides who is listed, not the order.
    EXPECT_EQ(mid["friends"][0]["persona_name"], "Carol");
    EXPECT_EQ(mid["friends"][1]["last_played"], kNow - 13 * kDay);
    // The same sum as for game 10: 25e9 bytes take 2000 s at 100 Mbps, and 2000 / 0.85 gives 2353.
    EXPECT_EQ(
        mid["download"].dump(),
        R"({"status":"ready","size_bytes":25000000000,"size_source":"requirement","estimate_seconds":2353})");

    // The keys of a game in their order.
    std::vector<std::string> keys;
    for (const auto& [key, value] : mid.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"app_id", "name", "friends", "minutes_2weeks", "owned", "installed",
                                        "update_pending", "price", "download", "cover_url", "header_url"}));
    // Seven friends and the user read with at most four at once.
    EXPECT_EQ(library_reads(), 8U);
    EXPECT_LE(steam_.server().max_in_flight(FakeSteam::kOwnedGames), 4U);
    // The lower bound keeps the check above from passing when the reads simply run one after
    // another.
    EXPECT_GE(steam_.server().max_in_flight(FakeSteam::kOwnedGames), 2U);
    // The failed library of friend 5 shows up in failed_friends only and leaves no line in the
    // log.
    EXPECT_TRUE(objects_.log.lines().empty());
}

// A report without prices is still a report: the games must be listed as usual, with null in place
// of the price.
TEST_F(Report, AFailedPriceRefreshLeavesEveryPriceNull) {
    scenario();
    // Only the database fails a price refresh (a store failure keeps the older rows): refuse every write
    // that stamps a price.
    for (const char* when : {"INSERT", "UPDATE"}) {
        // Both events need a trigger, since a price may be stamped on a new row or on an existing
        // one. The WHEN clause lets through writes that set no price time, so categories can still
        // be stored and the three games still pass the filter.
        db_test::exec(*db_, std::string("CREATE TRIGGER no_price_") + when + " BEFORE " + when +
                                " ON app_metadata WHEN NEW.price_fetched_at IS NOT NULL "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    const auto report = nlohmann::json::parse(answer("friends"));
    ASSERT_EQ(report["games"].size(), 3U);
    // Game 20 is owned and has a null price in any case, so the check tells something about 10 and
    // 80.
    for (const auto& game : report["games"]) {
        EXPECT_TRUE(game["price"].is_null()) << game["app_id"];
    }
    EXPECT_TRUE(objects_.log.lines().empty());
}

// The clock moves through the life of two entries: one made at kNow and its forced replacement at
// kNow + 1900. The request counts show which calls were answered without reading libraries again.
TEST_F(Report, TheCacheAnswersWithinTheHourForTheSamePeopleInAnyOrder) {
    scenario();
    const std::string first = answer("friends");
    const auto reads = library_reads();
    const auto lists = steam_.count(FakeSteam::kFriendList);
    // Half an hour later, Steam lists the same friends in another order: the cached report, same fetched_at.
    clock_.set_unix(kNow + 1800);
    // Friend 3 appears twice, so the entry must be found by the set of people, whatever their
    // order or repeats.
    friends({steam_id(1), steam_id(2), steam_id(3), steam_id(4), steam_id(5), steam_id(6), steam_id(7),
             steam_id(3)});
    // Compares the whole text, so fetched_at must still be kNow although the clock is 1800 s
    // ahead.
    EXPECT_EQ(answer("friends"), first);
    EXPECT_EQ(library_reads(), reads);
    EXPECT_EQ(steam_.count(FakeSteam::kFriendList), lists + 1);  // the friend list is still asked for

    // force recomputes and replaces the entry.
    clock_.set_unix(kNow + 1900);
    const auto forced = nlohmann::json::parse(answer("friends", true));
    EXPECT_EQ(forced["fetched_at"], kNow + 1900);
    EXPECT_GT(library_reads(), reads);
    EXPECT_EQ(nlohmann::json::parse(answer("friends"))["fetched_at"], kNow + 1900);

    // A failed summaries request fails the call and keeps the older entry.
    steam_.reply(FakeSteam::kPlayerSummaries, FakeResponse{.status = 500});
    // force passes over the entry of kNow + 1900, which would otherwise have answered, and so
    // reaches the failing request.
    EXPECT_EQ(answer("friends", true), "error: \"steam_error\"");
    EXPECT_EQ(objects_.log.lines(), (Lines{{"steam_error", "friends_playing"}}));
    // Summaries still fail at this point, so a good answer shows that a cached report is returned
    // without asking for them.
    EXPECT_EQ(nlohmann::json::parse(answer("friends"))["fetched_at"], kNow + 1900);

    // 3600 s after fetched_at the entry is stale.
    clock_.set_unix(kNow + 1900 + 3600);
    // An age of exactly 3600 s is already too old. The failing summaries make this visible: the
    // call has to recompute and gets the error instead of the old report.
    EXPECT_EQ(answer("friends"), "error: \"steam_error\"");
}

// Signs in but never stores an API key, so a group without members must be answered without one.
TEST_F(Report, ScopeUserAndEmptyGroups) {
    for (const char* bad : {"GROUP", "", "Friends"}) {
        // Nobody is signed in yet, so the scope is checked before the sign-in. The match is exact:
        // an upper-case letter makes a known scope invalid.
        EXPECT_EQ(answer(bad), "error: \"invalid_scope\"") << bad;
    }
    EXPECT_EQ(answer("group"), "error: \"not_signed_in\"");
    sign_in();
    const std::string empty = answer("group");
    EXPECT_EQ(empty,
              R"({"games":[],"friend_count":0,"hidden_friends":{"count":0,"names":[]},"failed_friends":0,)"
              R"("fetched_at":)" +
                  std::to_string(kNow) + "}");
    // The empty report was stored: later calls within the hour give the same fetched_at.
    clock_.set_unix(kNow + 60);
    EXPECT_EQ(answer("group"), empty);
    // Only the missing sign-in was logged. The three invalid scopes were refused without a log
    // line.
    EXPECT_EQ(objects_.log.lines(), (Lines{{"not_signed_in", "friends_playing"}}));
}

TEST(ReportParts, GroupingKeepsRecentGamesAndSortsPeople) {
    using friends_playing::FriendRecord;
    // The name is made from the id, so two records with the same app id agree on it.
    const auto cached = [](std::uint32_t id, std::uint32_t two_weeks, std::optional<std::int64_t> last) {
        db::CachedGame g;
        g.app_id = id;
        g.name = "G" + std::to_string(id);
        g.playtime_2weeks = two_weeks;
        g.last_played = last;
        return g;
    };
    // Fourteen days are 1,209,600 s, so zed's play of app 2 is one second inside the limit and
    // Ann's is exactly on it. The third person owns app 1 without recent play and is running app
    // 3, which their library lacks.
    const std::vector<FriendRecord> records = {
        {"1", "zed", "", std::nullopt, {cached(1, 5, std::nullopt), cached(2, 0, kNow - 1'209'599)}},
        {"2", "Ann", "", std::nullopt, {cached(1, 5, std::nullopt), cached(2, 0, kNow - 1'209'600)}},
        {"3", "ann", "", 3U, {cached(1, 0, std::nullopt), cached(4, 0, kNow + 50)}},
    };
    const auto groups = friends_playing::group_by_app(records, kNow);
    // 13 days 23:59:59 ago counts, 14 days does not; a future last_played counts; person 3 is in app 3,
    // which is not in that library, so app 3 is absent.
    ASSERT_EQ(groups.size(), 3U);
    std::vector<std::string> in_one;
    for (const auto& f : groups.at(1).friends) {
        in_one.push_back(f.persona_name);
    }
    EXPECT_EQ(in_one, (std::vector<std::string>{"Ann", "zed"}));  // equal minutes: lowered names
    EXPECT_EQ(groups.at(2).friends.size(), 1U);
    EXPECT_EQ(groups.at(2).friends[0].persona_name, "zed");
    EXPECT_TRUE(groups.contains(4));
    EXPECT_FALSE(groups.contains(3));
}

TEST(ReportParts, InstalledMapAndMultiplayerFilter) {
    // App 2 is not fully installed but has flags 2 and is kept, while app 3 with flags 4 is
    // dropped. App 1 comes twice, with flags 4 and then 6, so its update is pending only if the
    // second entry replaces the first.
    const auto map = friends_playing::installed_apps(
        {installed(1, true, 4), installed(2, false, 2), installed(3, false, 4), installed(1, true, 6)});
    EXPECT_EQ(map.size(), 2U);
    EXPECT_EQ(map.at(1), true);  // the later entry wins
    EXPECT_EQ(map.at(2), true);
    struct Case {
        std::optional<std::string> text;
        bool multiplayer;
    };
    // Spaces around and inside the array are accepted. One bad element spoils the whole list even
    // next to a 1: a negative number, or 4294967296, which is one more than a u32 holds. A
    // fraction, text after the array and a bare string are refused as well.
    const Case cases[] = {
        {"[38]", true},        {" [2, 49] ", true},       {"[37,39]", false}, {"[]", false},
        {std::nullopt, false}, {"[1,-1]", false},         {"[1.0]", false},   {"[1] x", false},
        {"\"1\"", false},      {"[4294967296,1]", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(friends_playing::is_multiplayer(c.text), c.multiplayer) << c.text.value_or("none");
    }
}

// Everything runs on the test's own thread through poll(), so the counters need no locks and each
// step has settled before it is checked.
TEST(BoundedMap, KeepsTheLimitAndCollectsInFinishingOrder) {
    boost::asio::io_context io;
    // Each item runs until the test opens its gate, so the test alone decides the order they finish in.
    std::map<int, std::unique_ptr<boost::asio::steady_timer>> gates;
    std::vector<int> started;
    int open = 0;
    int most = 0;
    std::optional<std::vector<int>> results;
    // The values must differ, because each one is also the key of its gate.
    const std::vector<int> items = {50, 10, 30, 5, 20, 1};
    const auto work = [&](int item) -> boost::asio::awaitable<int> {
        started.push_back(item);
        most = std::max(most, ++open);
        const auto executor = co_await boost::asio::this_coro::executor;
        // The timer is set to the latest time point, so in practice only cancel() ends the wait.
        // The reference stays valid while other items add their gates, since inserting into a
        // std::map does not move its elements.
        auto& gate = gates[item] = std::make_unique<boost::asio::steady_timer>(
            executor, boost::asio::steady_timer::time_point::max());
        (void)co_await gate->async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        --open;
        co_return item;
    };
    boost::asio::co_spawn(
        io,
        [&]() -> boost::asio::awaitable<void> { results = co_await runtime::bounded_map(items, 3, work); },
        boost::asio::detached);
    const auto finish = [&](int item) {
        // cancel() only makes the wait's handler ready. poll() then runs it along with whatever
        // becomes ready after it, including the start of the next item, and returns without
        // waiting for the other gates.
        gates.at(item)->cancel();
        io.poll();
    };
    io.poll();
    EXPECT_EQ(started, (std::vector<int>{50, 10, 30}));
    // Each item that ends makes room for the next one of the list at once, whichever item it was.
    finish(10);
    EXPECT_EQ(started, (std::vector<int>{50, 10, 30, 5}));
    finish(5);
    EXPECT_EQ(started, (std::vector<int>{50, 10, 30, 5, 20}));
    finish(30);
    EXPECT_EQ(started, items);
    finish(1);
    finish(20);
    EXPECT_FALSE(results.has_value()) << "the map ended with an item still running";
    finish(50);
    ASSERT_TRUE(results.has_value());
    // The order in which the gates were opened, not the order of the items: 50 was started first
    // and comes last.
    EXPECT_EQ(*results, (std::vector<int>{10, 5, 30, 1, 20, 50}));
    // Exactly 3, so the limit was reached as well as kept.
    EXPECT_EQ(most, 3);
}

// One permit is held while two coroutines queue for it. The first is cancelled in the queue, and
// the permit must then go to the second and not be lost on the first.
TEST(LookupPermits, ACancelledWaiterGivesItsPlaceBack) {
    boost::asio::io_context io;
    runtime::Semaphore semaphore(1);
    auto held = semaphore.try_acquire();
    ASSERT_TRUE(held);
    std::vector<std::string> got;
    boost::asio::cancellation_signal cancel_first;
    // The name is taken by value, so each coroutine keeps its own copy. The lambda itself is a
    // named local because the coroutines use its captures after they have been suspended.
    const auto waiter = [&](std::string name) -> boost::asio::awaitable<void> {
        // The permit lives until the coroutine ends and goes back then, which is what the final
        // count of 1 relies on.
        auto permit = co_await semaphore.acquire();
        got.push_back(name);
    };
    boost::asio::co_spawn(io, waiter("first"),
                          boost::asio::bind_cancellation_slot(cancel_first.slot(), boost::asio::detached));
    boost::asio::co_spawn(io, waiter("second"), boost::asio::detached);
    // Lets both coroutines reach acquire() and suspend there, so the signal below meets a waiter
    // already in the queue.
    io.poll();
    cancel_first.emit(boost::asio::cancellation_type::terminal);
    // The cancelled waiter has to finish before the permit is released, or the test would not show
    // that its place was given up beforehand.
    io.poll();
    held->release();
    io.poll();
    EXPECT_EQ(got, (std::vector<std::string>{"second"}));
    EXPECT_EQ(semaphore.available(), 1U);
}

}  // namespace
