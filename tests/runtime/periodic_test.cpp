// The one periodic loop on a real runtime, with millisecond schedules: the first delay, the period from the
// end of each run, stop during a wait and during a run (which it interrupts, but for a section the body
// keeps whole), and a bounded join.
#include "runtime/async/periodic.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "runtime/async/async.h"
#include "runtime/async/interruption.h"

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

// What a run that the stop interrupted saw: its wait's result, and whether it counted the stop as the cause.
struct Interrupted {
    std::mutex mutex;  // guards every member
    std::optional<boost::system::error_code> wait_result;
    bool saw_the_stop = false;
    bool went_on = false;
};

// A body that notes its run, waits an hour on a timer (its result as a value, as a request gives its
// failure), notes how that ended, and then waits again.
runtime::Periodic::Body hour_long_body(const std::shared_ptr<Runs>& runs,
                                       const std::shared_ptr<Interrupted>& seen) {
    return [runs, seen]() -> boost::asio::awaitable<void> {
        {
            std::lock_guard lock(runs->mutex);
            runs->begun.push_back(Clock::now());
        }
        boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, 1h);
        const auto [error] = co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        {
            std::lock_guard lock(seen->mutex);
            seen->wait_result = error;
            seen->saw_the_stop = runtime::stopped(co_await boost::asio::this_coro::cancellation_state);
        }
        co_await runtime::sleep_for(1ms);
        std::lock_guard lock(seen->mutex);
        seen->went_on = true;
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

TEST_F(PeriodicTest, StopDuringARunInterruptsItsWaitAndStartsNoOther) {
    // A period of a millisecond: a second run would follow at once if the stop were missed.
    auto seen = std::make_shared<Interrupted>();
    runtime::Periodic loop("loop", runtime_, {.period = 1ms}, hour_long_body(runs_, seen));
    loop.start();
    ASSERT_TRUE(eventually([&] { return runs_->begun_count() == 1; }));
    std::this_thread::sleep_for(5ms);  // the run is in its wait by now; the stop ends it either way
    loop.stop();
    ASSERT_TRUE(loop.join(Clock::now() + kHangGuard));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(runs_->begun_count(), 1u);
    std::lock_guard lock(seen->mutex);
    EXPECT_EQ(seen->wait_result, boost::asio::error::operation_aborted)
        << "the hour-long wait ended at the stop";
    EXPECT_TRUE(seen->saw_the_stop);
    EXPECT_FALSE(seen->went_on) << "the wait after the stop throws, ending the run";
}

TEST_F(PeriodicTest, AnUninterruptedSectionRunsToItsEndAndTheRunEndsAfterIt) {
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto section_done = std::make_shared<std::atomic<bool>>(false);
    auto went_on = std::make_shared<std::atomic<bool>>(false);
    auto body = [runs = runs_, release, section_done, went_on]() -> boost::asio::awaitable<void> {
        {
            std::lock_guard lock(runs->mutex);
            runs->begun.push_back(Clock::now());
        }
        auto section = [](std::shared_ptr<std::atomic<bool>> gate,
                          std::shared_ptr<std::atomic<bool>> done) -> boost::asio::awaitable<void> {
            // Waits that the stop would end, were they not inside the section.
            while (!gate->load()) {
                co_await runtime::sleep_for(1ms);
            }
            done->store(true);
        };
        auto writing = runtime::uninterrupted(section(release, section_done));
        co_await std::move(writing);
        went_on->store(true);
    };
    runtime::Periodic loop("loop", runtime_, {.period = 1ms}, std::move(body));
    loop.start();
    ASSERT_TRUE(eventually([&] { return runs_->begun_count() == 1; }));
    loop.stop();
    EXPECT_FALSE(loop.join(Clock::now() + 50ms)) << "the section holds the run";
    release->store(true);
    ASSERT_TRUE(loop.join(Clock::now() + kHangGuard));
    EXPECT_TRUE(section_done->load()) << "the section was cut off";
    EXPECT_FALSE(went_on->load()) << "the run went on past the section after the stop";
    EXPECT_EQ(runs_->begun_count(), 1u);
}

TEST_F(PeriodicTest, JoinGivesUpAtItsDeadlineWhileARunHangs) {
    // A blocking job that takes no stop token is waited for to its end, stop or not.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto hanging = std::make_shared<std::atomic<bool>>(false);
    auto body = [this, release, hanging]() -> boost::asio::awaitable<void> {
        // Named: g++ 12 destroys a temporary lambda with captures inside a co_await expression twice.
        auto hang = [release, hanging] {
            hanging->store(true);
            while (!release->load()) {
                std::this_thread::sleep_for(1ms);
            }
        };
        co_await runtime_.run_blocking(std::move(hang));
    };
    runtime::Periodic loop("loop", runtime_, {.period = 1ms}, std::move(body));
    loop.start();
    ASSERT_TRUE(eventually([&] { return hanging->load(); }));
    loop.stop();
    EXPECT_FALSE(loop.join(Clock::now() + 50ms));
    EXPECT_FALSE(loop.join(Clock::now() - 1s)) << "a deadline already passed answers at once";
    release->store(true);
    EXPECT_TRUE(loop.join(Clock::now() + kHangGuard));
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
