// The orderly exit: the component list stopped from the exit handler, where a component that never ends
// holds the exit only until the bound, and SIGTERM/SIGINT as exit code 0.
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
    std::vector<std::string_view> still_running;
    QTimer::singleShot(50, [&] { app->request_exit(0); });
    const int code =
        app->run([&](framework::App&, framework::RunEvent) { still_running = components.stop(200ms); });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(silent.asked);
    EXPECT_EQ(still_running, std::vector<std::string_view>{"silent"});
}

// Work that did not end within the bound keeps running while the process ends: a thread blocked for good
// is still joinable when the exit comes, and destroying it would abort the process instead of ending it.
TEST(ExitDeathTest, WorkLeftRunningEndsTheProcessWithTheExitCode) {
    const auto leave_a_thread_running = [] {
        std::promise<void> never;
        std::thread blocked([answer = never.get_future()] { answer.wait(); });
        lib::qt::end_leaving_running(3, {"lighting", "remote"});
    };
    EXPECT_EXIT(leave_a_thread_running(), testing::ExitedWithCode(3), "still running: lighting remote");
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
