// speed_test_run and speed_test_latest through the dispatcher, against a loopback download endpoint whose
// handler moves a fake clock forward by the time each sample should take, so sample figures are exact.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/db.h"
#include "db/db_test_support.h"
#include "runtime/command/dispatcher.h"
#include "speed_test/commands.h"
#include "support/curl_global.h"
#include "support/db_fixture.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/io_thread.h"
#include "support/loopback_endpoints.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

using namespace std::chrono_literals;
using test_support::FakeResponse;
using Lines = std::vector<std::pair<std::string, std::string>>;

constexpr std::int64_t kNow = 1'700'000'000;

// The time a 10 MB sample takes at `mbps`.
std::chrono::nanoseconds sample_time(double mbps) {
    // 10 MB is 80 megabits, so the time in seconds is 80 / mbps: 40 Mbps gives 2 s, or
    // 2,000,000,000 ns. The cast drops any fraction of a nanosecond. The speed must not be zero.
    return std::chrono::nanoseconds(static_cast<std::int64_t>(80.0 / mbps * 1e9));
}

// Runs the speed test commands with real HTTP traffic but simulated sample durations: the download
// handler advances clock_, and the command works out its speeds from that same clock. Member order
// counts, because server_ must exist before objects_ takes its URL and running_ must be the last
// to start and the first to go.
class SpeedTest : public ::testing::Test {
  protected:
    SpeedTest() {
        db_ = test_support::open_app_db(home_, clock_);
        app_.states().manage(db_);
    }

    // Sample n (1-based) takes the time of speeds[n-1]; `shape` may change any reply (0 = warm-up).
    void serve(std::vector<double> speeds, test_support::DownloadShape shape = {}) {
        // The warm-up and any request beyond the list leave the clock alone. The speeds are
        // captured by value because the handler outlives this call. Each new serve() starts
        // counting from 0 again, which the tests that call it repeatedly rely on.
        test_support::serve_downloads(server_, 0, [this, speeds, shape](int n, FakeResponse& reply) {
            if (n >= 1 && n <= static_cast<int>(speeds.size())) {
                clock_.advance(sample_time(speeds[static_cast<std::size_t>(n - 1)]));
            }
            if (shape) {
                shape(n, reply);
            }
        });
    }

    // Builds a new dispatcher for each call, so a change to limits_ between two calls takes
    // effect. Failures come back as "error: " followed by the raw JSON, which means an error code
    // keeps its quotes, as in error: "no_samples".
    std::string answer(const std::string& name) {
        runtime::Dispatcher dispatcher{
            speed_test::commands({objects_.http, objects_.endpoints, clock_, limits_}), app_,
            long_lived_.record, io_.executor()};
        const auto reply = test_support::call_and_wait(dispatcher, name, "{}");
        return reply.ok ? reply.json : "error: " + reply.json;
    }

    [[nodiscard]] std::size_t stored_rows() {
        // Reads the table directly, so the check does not depend on speed_test_latest.
        return db_test::rows(*db_, "SELECT id FROM speed_test_result").size();
    }
    [[nodiscard]] std::string down_url() const { return server_.url("/__down"); }

    test_support::TempHome home_;
    test_support::FakeClock clock_{kNow};
    std::shared_ptr<db::Db> db_;
    test_support::FakeHttpServer server_;
    test_support::IoThread io_;
    test_support::FakeApp app_;
    test_support::TestObjects objects_{
        test_support::loopback_endpoints({{runtime::Endpoint::speed_test, server_.url()}})};
    const lib::LongLived long_lived_ = objects_.long_lived();
    // Time-outs wide enough that a sample meant to pass (10 MB over loopback) still passes on a starved
    // machine or in the sanitizer build.
    speed_test::Limits limits_{.warmup_timeout = 5s, .sample_timeout = 5s, .budget = 30s, .pause = 0ms};
    test_support::IoThread::Running running_ = io_.start({objects_.reach()});
};

TEST(SpeedTestFigure, TrimmedMeanDropsTheExtremesFromThreeSamplesOn) {
    struct Case {
        std::vector<double> samples;
        std::optional<double> figure;
    };
    // From three samples on, the lowest and the highest are dropped wherever they stand: {10, 40,
    // 90, 60} leaves 40 and 60, giving 50, and the last row leaves 190 / 3. One or two samples are
    // averaged as they are, and none gives no figure.
    const Case cases[] = {
        {{}, std::nullopt},     {{70}, 70},
        {{40, 90}, 65},         {{40, 90, 60}, 60},
        {{10, 40, 90, 60}, 50}, {{100, 10, 40, 90, 60}, 63.333333333333336},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(speed_test::trimmed_mean(c.samples), c.figure) << c.samples.size();
    }
}

TEST_F(SpeedTest, FiveSamplesGiveTheTrimmedMeanAndKeepTheirOrder) {
    serve({40, 160, 80, 20, 100});
    const auto reply = nlohmann::json::parse(answer("speed_test_run"));
    // 20 and 160 are the extremes and fall out, leaving 220 / 3, about 73.3. The samples array
    // still reports all five in the order measured.
    EXPECT_DOUBLE_EQ(reply["mbps"].get<double>(), (40.0 + 80 + 100) / 3);
    EXPECT_EQ(reply["samples"].size(), 5U);
    const double expected[] = {40, 160, 80, 20, 100};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(reply["samples"][i].get<double>(), expected[i], 1e-6) << i;
    }
    EXPECT_EQ(reply["bytes_received"], 50'000'000);
    // 2 + 0.5 + 1 + 4 + 0.8 seconds.
    EXPECT_EQ(reply["elapsed_ms"], 8300);
    // The fake clock moves only when told to, so reading it after the answer still gives the end
    // of the last sample. A time taken at the start of the run would be 8 s earlier.
    EXPECT_EQ(reply["measured_at"], clock_.unix_now());
    // The keys in their order.
    std::vector<std::string> keys;
    // Parsed as ordered_json because a sorting object would put measured_at before mbps whatever
    // the command wrote.
    const auto latest = nlohmann::ordered_json::parse(answer("speed_test_latest"));
    for (const auto& [key, value] : latest.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"mbps", "measured_at"}));
    // One warm-up of 1 MB, then five samples of 10 MB.
    const auto asked = server_.requests();
    ASSERT_EQ(asked.size(), 6U);
    EXPECT_EQ(asked[0].target, "/__down?bytes=1000000");
    for (std::size_t i = 1; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].target, "/__down?bytes=10000000");
    }
    // A run is stored as a single row, not one row per sample.
    EXPECT_EQ(stored_rows(), 1U);
}

TEST_F(SpeedTest, TheBudgetStopsNewSamplesButNotOneUnderWay) {
    // 11 s per sample: after the third, 33 s have passed since the warm-up.
    serve({80.0 / 11, 80.0 / 11, 80.0 / 11, 80.0 / 11, 80.0 / 11});
    // After two samples 22 s have passed, below the 30 s budget, so the third starts, ends at 33 s
    // and still counts. Four requests are the warm-up plus three samples. Each sample takes 11 s
    // on the fake clock yet passes the 5 s sample_timeout, because time-outs do not follow that
    // clock.
    const auto reply = nlohmann::json::parse(answer("speed_test_run"));
    EXPECT_EQ(reply["samples"].size(), 3U);
    EXPECT_EQ(server_.request_count(), 4U);
}

TEST_F(SpeedTest, AFailedWarmUpDoesNotEndTheRun) {
    // Number 0 is the warm-up. Its connection is reset, yet the run goes on to measure and store
    // all five samples.
    serve({40, 160, 80, 20, 100}, [](int n, FakeResponse& reply) {
        if (n == 0) {
            reply.mode = FakeResponse::Mode::reset;
        }
    });
    const auto reply = nlohmann::json::parse(answer("speed_test_run"));
    EXPECT_EQ(reply["samples"].size(), 5U);
    EXPECT_EQ(stored_rows(), 1U);
}

TEST_F(SpeedTest, FailuresStoreNothingAndSayWhyOnlyWhenTheSpecifiedLinesApply) {
    // failing_sample counts from 1, error is the JSON text of the reply with its quotes, and line
    // is the complete stderr output, where empty means that nothing may be printed.
    struct Case {
        const char* name;
        int failing_sample;
        test_support::DownloadShape shape;
        std::string error;
        std::string line;  // "URL" stands for the endpoint without query
    };
    // Builds a shape that changes only the reply with the given number and leaves the warm-up and
    // other samples intact. It captures by value because the returned function is called long
    // after nth has returned.
    const auto nth = [](int sample, auto change) {
        return [sample, change](int n, FakeResponse& reply) {
            if (n == sample) {
                change(reply);
            }
        };
    };
    std::string long_body;
    for (int i = 0; i < 450; ++i) {
        long_body += "\xC3\xA9";  // é, two bytes each
    }
    // The preview is limited to 400 characters, not bytes: the x and 399 two-byte letters make 799
    // bytes, out of a body of 451 characters. A limit counted in bytes would stop much earlier and
    // could split a letter.
    std::string preview;
    for (int i = 0; i < 399; ++i) {
        preview += "\xC3\xA9";
    }
    // Time-outs and connections lost before the body print nothing, while a body cut short or an
    // HTTP error status prints one line. The 15 s delay is well above the 5 s sample_timeout. The
    // lone byte FF is not valid UTF-8 and shows up in the preview as the replacement character EF
    // BF BD.
    const Case cases[] = {
        {"time-out before the head", 3, nth(3, [](FakeResponse& r) { r.delay = 15s; }), "\"timeout\"", ""},
        {"time-out in the body", 2, nth(2, [](FakeResponse& r) { r.mode = FakeResponse::Mode::stall; }),
         "\"timeout\"", ""},
        {"refused connection", 1, nth(1, [](FakeResponse& r) { r.mode = FakeResponse::Mode::reset; }),
         "\"network_error\"", ""},
        {"body cut off", 2, nth(2, [](FakeResponse& r) { r.mode = FakeResponse::Mode::cut; }),
         "\"network_error\"", "[speed_test] body read error on sample 2: other\n"},
        {"503 with a body", 1,
         nth(1,
             [](FakeResponse& r) {
                 r.status = 503;
                 r.body = "busy \xFF now";
             }),
         "\"cloudflare_error\"",
         "[speed_test] Cloudflare returned HTTP 503 for URL?bytes=10000000 on sample 1; body preview: busy "
         "\xEF\xBF\xBD now\n"},
        {"long body preview", 2,
         nth(2,
             [long_body](FakeResponse& r) {
                 r.status = 429;
                 r.body = "x" + long_body;
             }),
         "\"cloudflare_error\"",
         "[speed_test] Cloudflare returned HTTP 429 for URL?bytes=10000000 on sample 2; body preview: x" +
             preview + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve({40, 160, 80, 20, 100}, c.shape);
        // The server's count runs on across the cases, so each case measures from its own starting
        // point.
        const auto before = server_.request_count();
        // Capture has to start before the command runs and be collected once in each round, since
        // googletest allows only one stderr capture at a time.
        testing::internal::CaptureStderr();
        EXPECT_EQ(answer("speed_test_run"), "error: " + c.error);
        std::string line = c.line;
        // The server's address is known only at run time, so the three-letter placeholder is
        // swapped for it here.
        if (const auto at = line.find("URL"); at != std::string::npos) {
            line.replace(at, 3, down_url());
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
        // The run ended at the failing sample. A request the client gave up on may reach the server's
        // count only after the answer, on a loaded machine.
        const auto expected = before + static_cast<std::size_t>(c.failing_sample + 1);
        for (int i = 0; i < 200 && server_.request_count() < expected; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(server_.request_count(), expected);
        // Samples that succeeded before the failure are discarded too, as in the first case, where
        // samples 1 and 2 went through.
        EXPECT_EQ(stored_rows(), 0U);
    }
    const auto log = objects_.log.lines();
    // Each of the six failures leaves one record, also those that print nothing. Index 4 is the
    // 503 case.
    ASSERT_EQ(log.size(), 6U);
    EXPECT_EQ(log[0], (std::pair<std::string, std::string>{"timeout", "speed_test"}));
    EXPECT_EQ(log[4], (std::pair<std::string, std::string>{"cloudflare_error", "speed_test"}));
}

TEST_F(SpeedTest, LatestIsNullUntilARunAndThenTheNewestByMeasuredAt) {
    EXPECT_EQ(answer("speed_test_latest"), "null");
    serve({40});
    // A zero budget is already used up when the first sample would start, so the run fails with
    // no_samples and stores no row.
    limits_.budget = 0s;  // no sample at all
    EXPECT_EQ(answer("speed_test_run"), "error: \"no_samples\"");
    limits_.budget = 30s;
    serve({80, 80, 80, 80, 80});
    clock_.set_unix(2'000'000'000);
    ASSERT_NE(answer("speed_test_run").find("\"mbps\":80"), std::string::npos);
    // This run ends at 1,900,000,010, five samples of 2 s after its start. It is stored last but
    // has the earlier measured_at, so the newest row by insertion would be the wrong answer.
    serve({40, 40, 40, 40, 40});
    clock_.set_unix(1'900'000'000);  // a later run whose clock reads earlier
    ASSERT_NE(answer("speed_test_run").find("\"mbps\":40"), std::string::npos);
    // Each 80 Mbps sample moved the clock one second.
    EXPECT_EQ(answer("speed_test_latest"), R"({"mbps":80.0,"measured_at":2000000005})");
    EXPECT_EQ(objects_.log.lines(), (Lines{{"no_samples", "speed_test"}}));
}

}  // namespace
