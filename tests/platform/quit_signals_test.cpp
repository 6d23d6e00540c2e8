// The quit signals: a thread of their own takes SIGTERM, SIGINT and SIGHUP, requests the start-up's stop and
// asks for the exit; the process ends there only when the main thread has not begun the exit within the
// bound, with the stage it was held in on the standard error. Each case runs in a child process of its own,
// since a quit signal goes to the whole process.
#include "platform/quit_signals.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kBound = 200ms;

// Waits for the stop that the first quit signal requests; false when it never comes.
bool stop_arrives(const platform::QuitSignals& quit) {
    std::promise<void> stopped;
    auto arrived = stopped.get_future();
    const std::stop_callback on_stop(quit.stop_token(), [&stopped] { stopped.set_value(); });
    return arrived.wait_for(10s) == std::future_status::ready;
}

class QuitSignalsDeathTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(QuitSignalsDeathTest, AMainThreadHeldPastTheBoundEndsTheProcessNamingItsStage) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const auto held = [signal] {
            platform::QuitSignals quit(kBound);
            quit.enter("held on purpose");
            int asked = 0;
            quit.on_quit([&asked] { ++asked; });
            ::kill(::getpid(), signal);
            // Held far past the bound: only the signal thread can end the process now.
            std::this_thread::sleep_for(20s);
            std::_Exit(asked == 0 ? 2 : 3);
        };
        EXPECT_EXIT(held(), testing::ExitedWithCode(128 + signal),
                    "did not begin the exit within 200 ms, held in stage \"held on purpose\"")
            << signal;
    }
}

TEST_F(QuitSignalsDeathTest, AnExitBegunInTimeKeepsTheProcess) {
    const auto in_time = [] {
        {
            platform::QuitSignals quit(kBound);
            std::promise<void> asked;
            auto hook_ran = asked.get_future();
            quit.on_quit([&asked, once = true]() mutable {
                if (std::exchange(once, false)) {
                    asked.set_value();
                }
            });
            ::kill(::getpid(), SIGTERM);
            if (hook_ran.wait_for(10s) != std::future_status::ready) {
                std::_Exit(2);
            }
            if (!quit.quit_requested()) {
                std::_Exit(3);
            }
            quit.exit_begun();
            // Past the bound, and a second signal during the exit: neither ends the process.
            ::kill(::getpid(), SIGTERM);
            std::this_thread::sleep_for(kBound * 3);
        }
        std::_Exit(0);
    };
    EXPECT_EXIT(in_time(), testing::ExitedWithCode(0), "");
}

TEST_F(QuitSignalsDeathTest, AHookSetAfterTheSignalRunsAtOnce) {
    const auto late_hook = [] {
        bool ran = false;
        {
            platform::QuitSignals quit(10s);
            ::kill(::getpid(), SIGINT);
            if (!stop_arrives(quit)) {
                std::_Exit(2);
            }
            quit.on_quit([&ran] { ran = true; });
            quit.exit_begun();
        }
        std::_Exit(ran ? 0 : 3);
    };
    EXPECT_EXIT(late_hook(), testing::ExitedWithCode(0), "");
}

}  // namespace
