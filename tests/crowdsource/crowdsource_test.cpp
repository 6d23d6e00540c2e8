// Installation sizes and download estimates through the dispatcher, against the loopback product service.
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "crowdsource/commands.h"
#include "crowdsource/estimate.h"
#include "db/db.h"
#include "db/db_test_support.h"
#include "downloads/commands.h"
#include "morvaine_api/api_key.h"
#include "runtime/command/dispatcher.h"
#include "support/curl_global.h"
#include "support/db_fixture.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/fake_clock.h"
#include "support/fake_product.h"
#include "support/io_thread.h"
#include "support/loopback_endpoints.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

using namespace std::chrono_literals;
using steam_local::InstalledSteamGame;
using test_support::FakeResponse;
using Lines = std::vector<std::pair<std::string, std::string>>;

// Sends commands through a real dispatcher to a product service on the loopback interface, with a
// temporary database and a clock the tests set. A call goes from answer() through the dispatcher
// and the command to the service, and returns as JSON text. The commands read the installed games
// from games_ when they run, so a test can change the list between two calls. Beside the reply,
// tests check what else a call leaves behind: requests at the service, rows in the database and
// lines in the error log.
constexpr std::int64_t kNow = 1'700'000'000;
constexpr const char* kKey = "K3Y-SECRET";
constexpr const char* kInstallation = "/lumenhaven/installation";

// An empty size stands for a game whose size is not known, which is different from a size of zero.
InstalledSteamGame game(std::uint32_t app_id, std::optional<std::uint64_t> size,
                        bool fully_installed = true) {
    InstalledSteamGame g;
    g.app_id = app_id;
    g.name = "Game " + std::to_string(app_id);
    g.size_bytes = size;
    g.fully_installed = fully_installed;
    return g;
}

// Members are built in the order they are declared and destroyed in reverse, and several depend on
// that: the loopback service exists before the endpoints that carry its address, and the
// dispatcher before the thread that runs its calls. Keep the order when adding a member.
class Crowdsource : public ::testing::Test {
  protected:
    // The body runs after all members exist, the dispatcher included. The states are handed over
    // here, before a test can make its first call.
    Crowdsource() {
        db_ = test_support::open_app_db(home_, clock_);
        app_.states().manage(db_);
        app_.states().manage(permits_);
    }

    // Called from the initialiser of dispatcher_, so it may use just the members declared above
    // that one, here objects_ and games_.
    std::vector<runtime::CommandRow> rows() {
        const morvaine_api::Client client(objects_.http, objects_.endpoints);
        // The callback holds this and not the list, and co_return copies games_ at each call.
        // Capturing the vector by value would freeze it at the empty list it holds during
        // construction.
        auto out = crowdsource::commands(
            {client, objects_.key_cache,
             [this]() -> boost::asio::awaitable<std::vector<InstalledSteamGame>> { co_return games_; }});
        // Submissions and estimates come from two sets of commands; both are given the same key
        // cache and end up in one dispatcher.
        for (auto& row : downloads::commands({client, objects_.key_cache})) {
            out.push_back(std::move(row));
        }
        return out;
    }

    // Waits for the reply and turns success and failure into one string, so a single comparison
    // covers both. A failure is JSON as well, hence the inner quotes in error: "db_error".
    std::string answer(const std::string& name, const std::string& args = "{}") {
        const auto reply = test_support::call_and_wait(dispatcher_, name, args);
        return reply.ok ? reply.json : "error: " + reply.json;
    }
    std::string estimate(std::uint32_t app_id) {
        return answer("download_estimate_get", R"({"appId":)" + std::to_string(app_id) + "}");
    }
    void store_key() { objects_.store_api_key(kKey); }
    // ASSERT_EQ returns from this helper alone; after a failure the test is marked as failed but
    // carries on.
    void opt_in() { ASSERT_EQ(answer("installation_sizes_opt_out", R"({"optOut":false})"), "null"); }
    // std::to_string writes six decimals, so 100 goes into the statement as 100.000000, and a
    // speed under a millionth would turn into zero.
    void store_speed(double mbps) {
        db_test::exec(*db_, "INSERT INTO speed_test_result (mbps, measured_at) VALUES (" +
                                std::to_string(mbps) + ", " + std::to_string(kNow) + ")");
    }
    // Sorted by app id, so the expected rows do not depend on the order of sending. Values come
    // back as text.
    [[nodiscard]] db_test::Rows submissions() {
        return db_test::rows(*db_,
                             "SELECT app_id, size_bytes, submitted_at FROM installation_submission "
                             "ORDER BY app_id");
    }
    [[nodiscard]] std::string client_id() {
        return nlohmann::json::parse(answer("installation_sizes_status"))["client_id"].get<std::string>();
    }

    // Declared first and so destroyed last, after the database that was opened in it.
    test_support::TempHome home_;
    test_support::FakeClock clock_{kNow};
    std::shared_ptr<db::Db> db_;
    // The test keeps its own pointer to the permits it shares with the commands, to read how many
    // are free.
    std::shared_ptr<crowdsource::LookupPermits> permits_ = std::make_shared<crowdsource::LookupPermits>();
    // Has to stay above objects_, whose endpoints take this service's address.
    test_support::FakeProduct product_;
    test_support::IoThread io_;
    test_support::FakeApp app_;
    test_support::TestObjects objects_{
        test_support::loopback_endpoints({{runtime::Endpoint::product_api, product_.base_url()}})};
    const lib::LongLived long_lived_ = objects_.long_lived();
    std::vector<InstalledSteamGame> games_;
    runtime::Dispatcher dispatcher_{rows(), app_, long_lived_.record, io_.executor()};
    // Declared last and so destroyed first, before the dispatcher and the objects it was started
    // with.
    test_support::IoThread::Running running_ = io_.start({objects_.reach()});
};

// The key is stored and the game's size is acceptable, so the opt-out is the one thing left that
// can hold the submission back.
TEST_F(Crowdsource, ANewInstallationIsOptedOutAndSendsNothing) {
    const auto status = nlohmann::json::parse(answer("installation_sizes_status"));
    EXPECT_EQ(status["client_id"].get<std::string>().size(), 36U);
    EXPECT_EQ(status["opt_out"], true);
    EXPECT_TRUE(status["last_submission_at"].is_null());
    store_key();
    games_ = {game(10, 5'000'000)};
    // All counts stay at zero, skipped included: the run ends before it looks at the games.
    EXPECT_EQ(answer("installation_sizes_submit"),
              R"({"submitted":0,"skipped":0,"failed":0,"opted_out":true})");
    EXPECT_EQ(product_.requests("POST", kInstallation).size(), 0U);
    // The choice is stored and read back.
    opt_in();
    EXPECT_EQ(nlohmann::json::parse(answer("installation_sizes_status"))["opt_out"], false);
    EXPECT_EQ(answer("installation_sizes_opt_out", R"({"optOut":true})"), "null");
    EXPECT_EQ(nlohmann::json::parse(answer("installation_sizes_status"))["opt_out"], true);
}

TEST_F(Crowdsource, OnlyFullyInstalledGamesBetweenOneMebibyteAndFiveHundredGibibytesAreSent) {
    store_key();
    opt_in();
    // Both limits are inclusive. 1,048,576 is 1024 * 1024 and 536,870,912,000 is 500 * 1024 * 1024
    // * 1024; games 1 and 4 are one byte outside. Game 5 is not fully installed and game 6 has no
    // size, which makes two sent and four skipped.
    games_ = {game(1, 1'048'575),       game(2, 1'048'576),        game(3, 536'870'912'000),
              game(4, 536'870'912'001), game(5, 9'000'000, false), game(6, std::nullopt)};
    EXPECT_EQ(answer("installation_sizes_submit"),
              R"({"submitted":2,"skipped":4,"failed":0,"opted_out":false})");
    const auto sent = product_.requests("POST", kInstallation);
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].body, R"({"app_id":2,"size_bytes":1048576,"platform":"linux"})");
    EXPECT_EQ(sent[1].body, R"({"app_id":3,"size_bytes":536870912000,"platform":"linux"})");
    for (const auto& request : sent) {
        EXPECT_EQ(request.header("authorization"), std::string("Bearer ") + kKey);
        // The client id sent along is the one the status command reports.
        EXPECT_EQ(request.header("x-client-id"), client_id());
        EXPECT_EQ(request.header("content-type"), "application/json");
    }
    EXPECT_EQ(submissions(), (db_test::Rows{{"2", "1048576", std::to_string(kNow)},
                                            {"3", "536870912000", std::to_string(kNow)}}));
    EXPECT_EQ(nlohmann::json::parse(answer("installation_sizes_status"))["last_submission_at"], kNow);

    // Unchanged sizes are skipped; a changed one is sent again and its row replaced.
    clock_.set_unix(kNow + 100);
    // Index 1 is the game with app id 2.
    games_[1].size_bytes = 2'000'000;
    // The five skipped are the four unsuitable games from before and game 3, whose size equals its
    // stored row.
    EXPECT_EQ(answer("installation_sizes_submit"),
              R"({"submitted":1,"skipped":5,"failed":0,"opted_out":false})");
    EXPECT_EQ(product_.requests("POST", kInstallation).size(), 3U);
    // Game 3 keeps its first timestamp: skipping a game does not touch its row.
    EXPECT_EQ(submissions(), (db_test::Rows{{"2", "2000000", std::to_string(kNow + 100)},
                                            {"3", "536870912000", std::to_string(kNow)}}));
    EXPECT_TRUE(objects_.log.lines().empty());
}

TEST_F(Crowdsource, ServiceAndKeyFailuresAreCountedAndOnlyTheDatabaseFailsTheRun) {
    opt_in();
    // Game 1 is below the lower limit, so it is the one skipped in each reply that has counts. The
    // other three need sending, and so need a key.
    games_ = {game(1, 100), game(10, 5'000'000), game(20, 6'000'000), game(30, 7'000'000)};
    // A key store that fails before any key was read: each game fails and the run goes on.
    objects_.keys.fail_reads(true);
    EXPECT_EQ(answer("installation_sizes_submit"),
              R"({"submitted":0,"skipped":1,"failed":3,"opted_out":false})");
    objects_.keys.fail_reads(false);
    // No key: the run stops at the first game that needed sending, quietly.
    EXPECT_EQ(answer("installation_sizes_submit"),
              R"({"submitted":0,"skipped":1,"failed":0,"opted_out":false})");
    EXPECT_EQ(product_.requests("POST", kInstallation).size(), 0U);
    store_key();
    // A refusal and a server error count as failed; nothing is stored for them.
    product_.script("POST", kInstallation,
                    {FakeResponse{.status = 401}, FakeResponse{.status = 201}, FakeResponse{.status = 500}});
    // The scripted answers are used in the order of the games: 10 gets 401, 20 gets 201 and 30
    // gets 500. Game 20 is therefore the single one submitted and the single row stored, and the
    // other two stay due for the next run.
    EXPECT_EQ(answer("installation_sizes_submit"),
              R"({"submitted":1,"skipped":1,"failed":2,"opted_out":false})");
    EXPECT_EQ(submissions().size(), 1U);
    EXPECT_TRUE(objects_.log.lines().empty());

    // A database failure while recording game 30 fails the run; the row of game 10 stays.
    product_.script("POST", kInstallation, {FakeResponse{.status = 204}});
    // The trigger lets the service accept game 30 and then refuses its row, so the failure lies in
    // the database and nowhere else.
    db_test::exec(*db_,
                  "CREATE TRIGGER refuse_30 BEFORE INSERT ON installation_submission WHEN NEW.app_id = 30 "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Game 10 is accepted with 204 and stored, game 20 is unchanged and skipped, and game 30 hits
    // the trigger. The rows of 10 and 20 remain, so each row is kept as soon as its game is sent;
    // one transaction around the run would have lost game 10.
    EXPECT_EQ(answer("installation_sizes_submit"), "error: \"db_error\"");
    const auto rows = submissions();
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0][0], "10");
    // This is the first line in the log: the key and service failures above were counted without
    // being recorded.
    EXPECT_EQ(objects_.log.lines(), (Lines{{"db_error", "crowdsource"}}));
}

// 100 Mbit/s is 12,500,000 bytes a second, of which 85 percent, or 10,625,000, is counted on. So
// 10,000,000,000 bytes take 941.18 seconds, giving 941, and 25,000,000,000 take 2352.94, giving
// 2353. A speed that is zero, negative, infinite or not a number gives 0.
TEST(EstimateSeconds, RoundsHalfAwayAndSaturates) {
    // The quotient for a speed of 1e-300 is far beyond 64 bits. Converting such a double to an
    // integer is undefined in C++, so the result has to be capped before the conversion.
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        double mbps;
        std::uint64_t bytes;
        std::uint64_t seconds;
    };
    const Case cases[] = {
        {100, 10'000'000'000, 941},   // 10,625,000 B/s
        {100, 25'000'000'000, 2353},  //
        {100, 5'312'500, 1},          // exactly 0.5 s rounds up
        {100, 5'312'499, 0},          //
        {0, 1'000'000, 0},
        {-5, 1'000'000, 0},
        {std::nan(""), 1'000'000, 0},
        {std::numeric_limits<double>::infinity(), 1'000'000, 0},
        {1e-300, kMax, kMax},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crowdsource::estimate_seconds(c.mbps, c.bytes), c.seconds) << c.mbps << " " << c.bytes;
    }
}

// Goes through the possible estimates: first the two ways of having no key, then each kind of
// service answer with and without a stored speed. Each one is a successful reply with a status,
// even when the service fails.
TEST_F(Crowdsource, EstimatesFollowTheServiceAnswerAndTheStoredSpeed) {
    // The body names app 1 while the calls ask for 70, and the estimates say 70: the id comes from
    // the request and not from the answer.
    const auto size_reply = [](std::uint32_t samples, std::uint64_t median = 10'000'000'000) {
        return FakeResponse{.status = 200,
                            .body = R"({"app_id":1,"size_bytes_median":)" + std::to_string(median) +
                                    R"(,"sample_count":)" + std::to_string(samples) +
                                    R"(,"last_updated":null})"};
    };
    // The key store fails before any key was read, then holds none.
    objects_.keys.fail_reads(true);
    EXPECT_EQ(estimate(70),
              R"({"status":"size_unavailable","app_id":70,"mbps":null,"reason":"key_store_error"})");
    objects_.keys.fail_reads(false);
    EXPECT_EQ(estimate(70), R"({"status":"size_unavailable","app_id":70,"mbps":null,"reason":"no_api_key"})");
    // Both calls above ended at the missing key, before any request was made.
    EXPECT_EQ(product_.requests().size(), 0U);
    store_key();
    struct Case {
        FakeResponse reply;
        bool with_speed;
        std::string expected;
    };
    // The size is settled before the speed matters: while it is unknown or unavailable, the speed
    // is passed along as mbps or null. Two samples are too few and three are enough. A known size
    // without a speed asks for a speed test, and with 100 Mbit/s it gives 941 seconds. A valid
    // body without a median is treated like broken JSON, as a network error.
    const Case cases[] = {
        {FakeResponse{.status = 404}, false, R"({"status":"size_unknown","app_id":70,"mbps":null})"},
        {FakeResponse{.status = 404}, true, R"({"status":"size_unknown","app_id":70,"mbps":100.0})"},
        {FakeResponse{.status = 401}, true,
         R"({"status":"size_unavailable","app_id":70,"mbps":100.0,"reason":"unauthorized"})"},
        {FakeResponse{.status = 500}, false,
         R"({"status":"size_unavailable","app_id":70,"mbps":null,"reason":"morvaine_error"})"},
        {FakeResponse{.status = 200, .body = "{not json"}, false,
         R"({"status":"size_unavailable","app_id":70,"mbps":null,"reason":"network_error"})"},
        {FakeResponse{.status = 200, .body = R"({"app_id":1,"sample_count":5})"}, false,
         R"({"status":"size_unavailable","app_id":70,"mbps":null,"reason":"network_error"})"},
        {size_reply(2), true, R"({"status":"size_unknown","app_id":70,"mbps":100.0})"},
        {size_reply(3), false,
         R"({"status":"needs_speed_test","app_id":70,"size_bytes":10000000000,"sample_count":3})"},
        {size_reply(3), true,
         R"({"status":"ready","app_id":70,"size_bytes":10000000000,"sample_count":3,"mbps":100.0,)"
         R"("estimate_seconds":941})"},
    };
    for (const auto& c : cases) {
        // The table is shared by all cases, so a speed stored for the previous one has to go
        // first.
        db_test::exec(*db_, "DELETE FROM speed_test_result");
        if (c.with_speed) {
            store_speed(100);
        }
        product_.script("GET", "/lumenhaven/installation/70", {c.reply});
        EXPECT_EQ(estimate(70), c.expected);
    }
    // Bearer only: no client id on lookups.
    const auto asked = product_.requests("GET", "/lumenhaven/installation/70");
    // One request per case: an earlier answer for the same app is not reused, or later cases would
    // see an old reply.
    ASSERT_EQ(asked.size(), std::size(cases));
    EXPECT_EQ(asked[0].header("authorization"), std::string("Bearer ") + kKey);
    EXPECT_FALSE(asked[0].header("x-client-id"));
    // Service failures are estimates, never recorded errors.
    EXPECT_TRUE(objects_.log.lines().empty());
}

// SQLite keeps text it cannot turn into a number as text, so the insert succeeds and the failure
// comes when the speed is read. Unlike a service failure, this one fails the command and is
// recorded.
TEST_F(Crowdsource, AStoredSpeedThatCannotBeReadFailsTheEstimateUnderDownloads) {
    store_key();
    db_test::exec(*db_, "INSERT INTO speed_test_result (mbps, measured_at) VALUES ('fast', 1)");
    EXPECT_EQ(estimate(70), "error: \"db_error\"");
    EXPECT_EQ(objects_.log.lines(), (Lines{{"db_error", "downloads"}}));
    // The service was not asked: the speed is read before anything else.
    EXPECT_EQ(product_.requests().size(), 0U);
}

// Twenty calls are started against a service that holds back its answers, so the lookups that get
// through pile up where they can be counted.
TEST_F(Crowdsource, AtMostSixLookupsReachTheServiceAtOnce) {
    store_key();
    // Three samples with a median of 2 are enough for a known size, and no speed is stored, which
    // gives the needs_speed_test replies expected below.
    product_.set_installation_sizes(70, {1, 2, 3});
    // Has to come before the first call, or early lookups would finish and free their permits for
    // others.
    product_.server().hold();
    // Each probe is allocated by itself, so it keeps its address when the vector grows while
    // earlier calls are still open.
    std::vector<std::unique_ptr<test_support::CallProbe>> probes;
    for (int i = 0; i < 20; ++i) {
        probes.push_back(std::make_unique<test_support::CallProbe>());
        dispatcher_.dispatch(probes.back()->call("download_estimate_get", R"({"appId":70})"));
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The deadline turns a lookup that does not arrive into a failed comparison below instead of
    // an endless wait.
    while (product_.server().request_count() < 6 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(200ms);  // room for a seventh, which must not come
    EXPECT_EQ(product_.server().request_count(), 6U);
    // All six permits are taken, and the other fourteen calls are waiting for one.
    EXPECT_EQ(permits_->semaphore().available(), 0U);
    product_.server().release();
    for (const auto& probe : probes) {
        const auto reply = probe->wait();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->json,
                  R"({"status":"needs_speed_test","app_id":70,"size_bytes":2,"sample_count":3})");
    }
    // All twenty calls reached the service in the end: calls for the same app are not merged into
    // one request.
    EXPECT_EQ(product_.server().request_count(), 20U);
    // The peak covers the whole run, so the limit also held after the release, when waiting calls
    // took over freed permits.
    EXPECT_EQ(product_.server().max_in_flight("/lumenhaven/installation/"), 6U);
    // Each lookup gave its permit back; a lost one would lower the limit for later calls.
    EXPECT_EQ(permits_->semaphore().available(), 6U);
}

}  // namespace
