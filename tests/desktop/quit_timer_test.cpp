// The game-mode quit timer on a real runtime: armed, it asks once for exit code 0; the exit's stop cancels
// it, and after that arming does nothing.
#include "desktop/quit_timer.h"

#include <chrono>

#include <gtest/gtest.h>

#include "runtime/async/async.h"
#include "support/fake_app.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Only a guard against a hung test; a join that needs it has failed.
constexpr auto kHangGuard = 30s;

class QuitTimerTest : public ::testing::Test {
  protected:
    runtime::Runtime runtime_{runtime::RuntimeOptions{.io_threads = 2}};
    test_support::FakeApp app_;
};

TEST_F(QuitTimerTest, ArmedItAsksOnceForAnOrderlyExitWithCodeZero) {
    desktop::QuitTimer timer(runtime_, app_, 200ms);
    timer.start();
    EXPECT_TRUE(timer.join(Clock::now())) << "nothing runs before it is armed";
    // A second play while the countdown runs keeps the first end.
    timer.arm();
    timer.arm();
    ASSERT_TRUE(timer.join(Clock::now() + kHangGuard));
    EXPECT_EQ(app_.exit_codes, std::vector<int>{0});
    EXPECT_EQ(desktop::kQuitDelay, 5s);
}

TEST_F(QuitTimerTest, TheExitsStopCancelsTheCountdownAndLaterArmsDoNothing) {
    // An hour-long countdown: only the stop can end it before the guard.
    desktop::QuitTimer timer(runtime_, app_, 1h);
    timer.start();
    timer.arm();
    timer.stop();
    EXPECT_TRUE(timer.join(Clock::now() + kHangGuard));
    // An armed hour-long countdown would make this join fail.
    timer.arm();
    EXPECT_TRUE(timer.join(Clock::now()));
    EXPECT_TRUE(app_.exit_codes.empty());
}

}  // namespace
