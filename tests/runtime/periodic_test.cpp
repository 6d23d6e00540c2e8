// The one periodic loop on a real runtime, with millisecond schedules: the first delay, the period from the
// end of each run, stop during a wait and during a run, and a bounded join.
#include "runtime/async/periodic.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/async/async.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Only a guard against a hung test; a join that needs it has failed.
constexpr auto kHangGuard = 30s;

// When each run began and ended.
struct Runs {
    std::mutex mutex;
    std::vector<Clock::time_point> begun;
    std::vector<Clock::time_point> ended;

    [[nodiscard]] std::size_t begun_count() {
        std::lock_guard lock(mutex);
        return begun.size();
    }
    [[nodiscard]] std::size_t ended_count() {
        std::lock_guard lock(mutex);
        return ended.size();
    }
};

// A body that notes its run and lasts `length` on the runtime's timers.
runtime::Periodic::Body timed_body(const std::shared_ptr<Runs>& runs, Clock::duration length) {
    return [runs, length]() -> boost::asio::awaitable<void> {
        {
            std::lock_guard lock(runs->mutex);
            runs->begun.push_back(Clock::now());
        }
        co_await runtime::sleep_for(length);
        std::lock_guard lock(runs->mutex);
        runs->ended.push_back(Clock::now());
    };
}

// A body that notes its run and holds it until `release` is set.
runtime::Periodic::Body gated_body(const std::shared_ptr<Runs>& runs,
                                   const std::shared_ptr<std::atomic<bool>>& release) {
    return [runs, release]() -> boost::asio::awaitable<void> {
        {
            std::lock_guard lock(runs->mutex);
            runs->begun.push_back(Clock::now());
        }
        while (!release->load()) {
            co_await runtime::sleep_for(1ms);
        }
        std::lock_guard lock(runs->mutex);
        runs->ended.push_back(Clock::now());
    };
}

bool eventually(const std::function<bool()>& done) {
    const auto until = Clock::now() + kHangGuard;
    while (Clock::now() < until) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

class PeriodicTest : public ::testing::Test {
  protected:
    runtime::Runtime runtime_{runtime::RuntimeOptions{.io_threads = 2}};
    std::shared_ptr<Runs> runs_ = std::make_shared<Runs>();
};

TEST_F(PeriodicTest, WaitsTheFirstDelayThenThePeriodFromTheEndOfEachRun) {
    constexpr auto kFirstDelay = 40ms;
    constexpr auto kPeriod = 30ms;
    runtime::Periodic loop("loop", runtime_, {.first_delay = kFirstDelay, .period = kPeriod},
                           timed_body(runs_, 20ms));
    const auto started = Clock::now();
    loop.start();
    ASSERT_TRUE(eventually([&] { return runs_->ended_count() >= 3; }));
    loop.stop();
    ASSERT_TRUE(loop.join(Clock::now() + kHangGuard));

    std::lock_guard lock(runs_->mutex);
    EXPECT_GE(runs_->begun.front() - started, kFirstDelay);
    for (std::size_t i = 1; i < runs_->begun.size(); ++i) {
        EXPECT_GE(runs_->begun[i] - runs_->ended[i - 1], kPeriod) << "run " << i;
    }
}

TEST_F(PeriodicTest, WithoutAFirstDelayTheFirstRunComesAtOnce) {
    runtime::Periodic loop("loop", runtime_, {.period = 1h}, timed_body(runs_, 0ms));
    loop.start();
    // An hour-long period still gives the first run at once, and only that one.
    ASSERT_TRUE(eventually([&] { return runs_->ended_count() == 1; }));
    loop.stop();
    EXPECT_TRUE(loop.join(Clock::now() + kHangGuard));
    EXPECT_EQ(runs_->begun_count(), 1u);
}

TEST_F(PeriodicTest, StopEndsAWaitAtOnce) {
    struct Case {
        const char* what;
        Clock::duration first_delay;
        std::size_t runs_before_stop;
    };
    // Hour-long waits: only the stop can end them before the guard.
    for (const Case c : {Case{"during the first delay", 1h, 0}, Case{"during the period", 0ms, 1}}) {
        auto runs = std::make_shared<Runs>();
        runtime::Periodic loop("loop", runtime_, {.first_delay = c.first_delay, .period = 1h},
                               timed_body(runs, 0ms));
        loop.start();
        ASSERT_TRUE(eventually([&] { return runs->ended_count() == c.runs_before_stop; })) << c.what;
        loop.stop();
        EXPECT_TRUE(loop.join(Clock::now() + kHangGuard)) << c.what;
        EXPECT_EQ(runs->begun_count(), c.runs_before_stop) << c.what;
    }
}

TEST_F(PeriodicTest, StopDuringARunLetsItFinishAndStartsNoOther) {
    // A period of a millisecond: a second run would follow at once if the stop were missed.
    auto release = std::make_shared<std::atomic<bool>>(false);
    runtime::Periodic loop("loop", runtime_, {.period = 1ms}, gated_body(runs_, release));
    loop.start();
    ASSERT_TRUE(eventually([&] { return runs_->begun_count() == 1; }));
    loop.stop();
    EXPECT_FALSE(loop.join(Clock::now() + 20ms)) << "the run in progress holds the join";
    release->store(true);
    EXPECT_TRUE(loop.join(Clock::now() + kHangGuard));
    EXPECT_EQ(runs_->begun_count(), 1u);
    EXPECT_EQ(runs_->ended_count(), 1u) << "the run in progress was not cut short";
}

TEST_F(PeriodicTest, JoinGivesUpAtItsDeadlineWhileARunHangs) {
    runtime::Periodic loop("loop", runtime_, {.period = 1ms}, timed_body(runs_, 1h));
    loop.start();
    ASSERT_TRUE(eventually([&] { return runs_->begun_count() == 1; }));
    loop.stop();
    EXPECT_FALSE(loop.join(Clock::now() + 50ms));
    EXPECT_FALSE(loop.join(Clock::now() - 1s)) << "a deadline already passed answers at once";
    // The fixture's runtime ends after the loop and drops the hung run with it.
}

TEST_F(PeriodicTest, ALoopStoppedBeforeItStartedNeverRuns) {
    runtime::Periodic loop("loop", runtime_, {.period = 1ms}, timed_body(runs_, 0ms));
    EXPECT_TRUE(loop.join(Clock::now())) << "nothing to wait for before start";
    loop.stop();
    loop.start();
    EXPECT_TRUE(loop.join(Clock::now()));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(runs_->begun_count(), 0u);
}

}  // namespace
