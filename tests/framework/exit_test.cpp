// The orderly exit: bounded wait for a silent component, and SIGTERM/SIGINT as exit code 0.
#include <QTest>
#include <QTimer>
#include <csignal>
#include <future>

#include <gtest/gtest.h>

#include "harness.h"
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

}  // namespace
