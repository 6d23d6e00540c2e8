// The orderly exit: bounded wait for a silent component, and SIGTERM/SIGINT as exit code 0.
#include <QTest>
#include <QTimer>
#include <csignal>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lib/qt/exit_steps.h"
#include "lib/qt/exit_wait.h"

namespace {

using namespace std::chrono_literals;

TEST(Exit, ASilentComponentDelaysTheExitOnlyUntilTheBound) {
    auto recorded = std::make_shared<framework_test::Recorded>();
    auto app = framework_test::test_builder(recorded).build(framework_test::test_context());
    std::optional<std::promise<void>> kept;  // the stand-in holds the reply and never answers
    bool exit_hook_done = false;
    QTimer::singleShot(50, [&] { app->request_exit(0); });
    const int code = app->run([&](framework::App&, framework::RunEvent) {
        lib::qt::wait_for_shutdown_reply(
            [&](std::promise<void> reply) {
                kept.emplace(std::move(reply));
                return true;
            },
            200ms);
        exit_hook_done = true;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(kept.has_value()) << "the shutdown message was delivered";
    EXPECT_TRUE(exit_hook_done);
}

TEST(Exit, ADroppedOrUndeliveredReplyEndsTheWaitAtOnce) {
    // With a bound of an hour, only the reply's fate can end these waits; the guard catches a hang.
    auto waits = std::async(std::launch::async, [] {
        lib::qt::wait_for_shutdown_reply([](std::promise<void>) { return true; }, 3600s);
        lib::qt::wait_for_shutdown_reply([](std::promise<void>) { return false; }, 3600s);
        lib::qt::wait_for_shutdown_reply(
            [](std::promise<void> reply) {
                reply.set_value();
                return true;
            },
            3600s);
    });
    EXPECT_EQ(waits.wait_for(30s), std::future_status::ready);
}

TEST(Exit, TerminationSignalsEndTheLoopWithCodeZeroThroughTheExitHandler) {
    for (const int signal : {SIGTERM, SIGINT}) {
        auto recorded = std::make_shared<framework_test::Recorded>();
        auto app = framework_test::test_builder(recorded).build(framework_test::test_context());
        int handled = 0;
        QTimer::singleShot(50, [signal] { ::raise(signal); });
        const int code = app->run([&](framework::App&, framework::RunEvent) { ++handled; });
        EXPECT_EQ(code, 0) << signal;
        EXPECT_EQ(handled, 1) << signal;
    }
}

TEST(Exit, TheFinalExitWaitsForLightingAtMostItsBoundAndThenStopsTheRemoteServer) {
    // A stand-in lighting manager that keeps its reply and never answers; the production bound applies.
    struct Case {
        const char* name;
        bool answers;
    };
    for (const Case c : {Case{"silent", false}, Case{"answering", true}}) {
        auto recorded = std::make_shared<framework_test::Recorded>();
        auto app = framework_test::test_builder(recorded).build(framework_test::test_context());
        std::vector<std::string> order;
        std::optional<std::promise<void>> kept;
        lib::ExitSteps steps;
        steps.lighting_shutdown = [&](std::promise<void> reply) {
            order.emplace_back("lighting");
            if (c.answers) {
                reply.set_value();
            } else {
                kept.emplace(std::move(reply));
            }
            return true;
        };
        steps.remote_stop = [&] { order.emplace_back("remote"); };
        QTimer::singleShot(50, [&] { app->request_exit(0); });
        const int code = app->run([&](framework::App&, framework::RunEvent) { lib::on_final_exit(steps); });
        EXPECT_EQ(code, 0) << c.name;
        EXPECT_EQ(order, (std::vector<std::string>{"lighting", "remote"})) << c.name;
        EXPECT_EQ(kept.has_value(), !c.answers) << c.name;
    }
}

}  // namespace
