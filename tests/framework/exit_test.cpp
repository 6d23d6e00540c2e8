// The orderly exit: the component list stopped from the exit handler, where a component that never ends
// holds the exit only until the bound, and the quit signals (SIGTERM, SIGINT, SIGHUP) as exit code 0.
#include <QTest>
#include <QTimer>
#include <csignal>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lib/qt/process_start.h"
#include "platform/quit_signals.h"
#include "runtime/async/component.h"

namespace {

using namespace std::chrono_literals;

// Asked to stop, it never ends: its join holds the caller until the deadline.
class SilentComponent final : public runtime::Component {
  public:
    [[nodiscard]] std::string_view name() const override { return "silent"; }
    void start() override {}
    void stop() override { asked = true; }
    [[nodiscard]] bool join(std::chrono::steady_clock::time_point deadline) override {
        std::this_thread::sleep_until(deadline);
        return false;
    }
    bool asked = false;
};

TEST(Exit, ASilentComponentDelaysTheExitOnlyUntilTheBound) {
    auto recorded = std::make_shared<framework_test::Recorded>();
    auto app = framework_test::test_builder(recorded).build(framework_test::test_context());
    runtime::ComponentList components;
    auto& silent = components.add(std::make_unique<SilentComponent>());
    components.start();
    runtime::LeftRunning left;
    // Asked for from inside the loop, whenever the start takes to get there; a run that ends before its loop
    // starts takes the timer with it.
    QObject guard;
    QTimer::singleShot(0, &guard, [&] { app->request_exit(0); });
    const int code = app->run([&](framework::App&, framework::RunEvent) { left = components.stop(200ms); });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(silent.asked);
    EXPECT_EQ(left.late, std::vector<std::string_view>{"silent"});
    EXPECT_TRUE(left.asked_after_bound.empty());
}

// Work that did not end within the bound keeps running while the process ends: a thread blocked for good
// is still joinable when the exit comes, and destroying it would abort the process instead of ending it.
TEST(ExitDeathTest, WorkLeftRunningEndsTheProcessWithTheExitCode) {
    const auto leave_a_thread_running = [] {
        std::promise<void> never;
        std::thread blocked([answer = never.get_future()] { answer.wait(); });
        lib::qt::end_leaving_running(3, {{"lighting"}, {"remote", "gamepad watch"}});
    };
    EXPECT_EXIT(leave_a_thread_running(), testing::ExitedWithCode(3),
                "still running: lighting \\(asked to stop after the exit's bound, not waited for: remote "
                "gamepad watch\\)");
}

// main() blocks the quit signals before any thread starts, so the signal thread takes them.
TEST(Exit, QuitSignalsEndTheLoopWithCodeZeroThroughTheExitHandler) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        platform::QuitSignals quit;
        auto recorded = std::make_shared<framework_test::Recorded>();
        auto app =
            framework_test::test_builder(recorded).quit_signals(quit).build(framework_test::test_context());
        int handled = 0;
        QTimer::singleShot(50, [signal] { ::kill(::getpid(), signal); });
        const int code = app->run([&](framework::App&, framework::RunEvent) { ++handled; });
        EXPECT_EQ(code, 0) << signal;
        EXPECT_EQ(handled, 1) << signal;
    }
}

// A setup that fails ends the run with status 1 and its reason, and the process goes on to its end: no
// abort.
TEST(Exit, AFailedSetupEndsTheRunWithStatusOne) {
    auto recorded = std::make_shared<framework_test::Recorded>();
    auto builder = framework_test::test_builder(recorded);
    builder.setup([](framework::App&) -> std::expected<void, std::string> {
        return std::unexpected(std::string("database: sqlite: database is locked"));
    });
    auto app = builder.build(framework_test::test_context());
    testing::internal::CaptureStderr();
    const int code = app->run([](framework::App&, framework::RunEvent) {});
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(printed.find("error while running setup: database: sqlite: database is locked"),
              std::string::npos)
        << printed;
}

}  // namespace
