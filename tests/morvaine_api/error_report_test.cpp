// Reports of recorded errors to the product service: sent once with the exact body and headers, or not at
// all; a failed report changes nothing locally.
#include "morvaine_api/error_report.h"

#include <gtest/gtest.h>

#include "error_log/error_log.h"
#include "runtime/http/version.h"
#include "settings/store.h"
#include "support/accounts_world.h"
#include "support/run_awaitable.h"

namespace {

using accounts_test::kKeyAccount;
using accounts_test::World;

// The client id of a report ends up in a header, the other three values in the body. The version
// and the system are not part of it; the sender adds them.
const error_log::Report kReport{"0b7c6f3e-1111-4222-8333-444455556666", "db_error", "library",
                                "2026-12-14T12:00:00Z"};

// Runs one upload to its end.
void run(boost::asio::awaitable<void> task) {
    // Gives the void task a result, a 0 that is then dropped. The task is a parameter taken by
    // value, so it lives in the coroutine's own frame until it has finished.
    const auto wrapped = [](boost::asio::awaitable<void> t) -> boost::asio::awaitable<int> {
        co_await std::move(t);
        co_return 0;
    };
    (void)test_support::run_awaitable(wrapped(std::move(task)));
}

// Counts what reached the fake, whether it then answered normally, with an error status or by
// resetting the connection.
std::size_t reports(World& w) {
    return w.product.requests("POST", "/lumenhaven/error").size();
}

TEST(ErrorReport, OneRequestWithTheBodyInOrderAndTheKeyAndClientIdInHeaders) {
    World w;
    w.keys.put(kKeyAccount, "KEY");
    run(morvaine_api::send_error_report(w.app, w.product_deps(), kReport));
    const auto sent = w.product.requests("POST", "/lumenhaven/error");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"error_code":"db_error","module":"library","app_version":")" +
                                std::string(runtime::kVersion) +
                                R"(","os":"linux","reported_at":"2026-12-14T12:00:00Z"})");
    EXPECT_EQ(sent[0].header("authorization"), "Bearer KEY");
    EXPECT_EQ(sent[0].header("x-client-id"), kReport.client_id);
    EXPECT_EQ(sent[0].header("content-type"), "application/json");
}

TEST(ErrorReport, NothingIsSentWhenOptedOutWithoutAKeyOrWhenTheKeyStoreFails) {
    World w;
    w.keys.put(kKeyAccount, "KEY");
    // The key is in place, so the opt-out alone can be what holds the report back.
    ASSERT_TRUE(settings::set(*w.db, "error_log_opt_out", "1", 1));
    run(morvaine_api::send_error_report(w.app, w.product_deps(), kReport));
    EXPECT_EQ(reports(w), 0u);

    // A new world, so that the opt-out stored above does not hide what a missing key does.
    World keyless;
    run(morvaine_api::send_error_report(keyless.app, keyless.product_deps(), kReport));
    EXPECT_EQ(reports(keyless), 0u);

    World failing;
    failing.keys.put(kKeyAccount, "KEY");
    failing.keys.fail_reads(true);
    run(morvaine_api::send_error_report(failing.app, failing.product_deps(), kReport));
    EXPECT_EQ(reports(failing), 0u);
}

TEST(ErrorReport, AFailedReportIsNotRetriedAndWritesNoLogLine) {
    for (const bool refused : {false, true}) {
        World w;
        w.keys.put(kKeyAccount, "KEY");
        // The first round gets a 500 answer, the second a connection reset. A retry in either
        // would raise the count above 1.
        w.product.reply("POST", "/lumenhaven/error", 500);
        if (refused) {
            w.product.script("POST", "/lumenhaven/error",
                             {test_support::FakeResponse{.mode = test_support::FakeResponse::Mode::reset}});
        }
        // The log hands each code to an uploader that runs the real upload to its end.
        error_log::Options options;
        options.app_data_dir = w.home.root() / "app";
        options.client_id = kReport.client_id;
        options.app_version = "0.6.0";
        options.os = "linux";
        options.clock = &w.clock;
        // The uploader returns only once the request is over, so the reports can be counted right
        // after record. It holds w by reference, which stays valid because log is declared later
        // and destroyed first.
        options.uploader = [&w](error_log::Report report) {
            run(morvaine_api::send_error_report(w.app, w.product_deps(), std::move(report)));
        };
        const auto log = error_log::ErrorLog::open(options);
        ASSERT_TRUE(log);
        log->record("db_error", "library");
        EXPECT_EQ(reports(w), 1u);
        const std::string lines = test_support::read_file(log->current_file());
        // One newline is one line, the recorded error itself. A failed upload that logged its own
        // failure would add a second.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
        EXPECT_TRUE(w.log.lines().empty());
    }
}

}  // namespace
