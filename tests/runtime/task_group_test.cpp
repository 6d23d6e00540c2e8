// The owner of coroutines: stop cancels what waits, join waits within a bound for what does not listen,
// nothing starts after stop, and what escapes a task reaches the runtime's error handler.
#include "runtime/async/task_group.h"

#include <atomic>
#include <barrier>
#include <chrono>
#include <latch>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/async/async.h"
#include "spawn_stop_race.h"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Only a guard against a hung test; no check depends on how long anything takes.
auto guard() {
    return std::chrono::steady_clock::now() + 30s;
}

TEST(TaskGroup, StopEndsWaitingTasksAndJoinSeesThemGo) {
    runtime::Runtime rt(runtime::RuntimeOptions{.io_threads = 2});
    runtime::TaskGroup tasks(rt);
    std::atomic<int> woke{0};
    std::atomic<int> ended{0};
    std::latch waiting(8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(tasks.spawn([&]() -> asio::awaitable<void> {
            struct End {
                std::atomic<int>& count;
                ~End() { ++count; }
            } end{ended};
            waiting.count_down();
            co_await runtime::sleep_for(1h);
            ++woke;
        }));
    }
    waiting.wait();
    EXPECT_EQ(tasks.running(), 8U);
    tasks.stop();
    EXPECT_TRUE(tasks.join(guard()));
    EXPECT_EQ(tasks.running(), 0U);
    EXPECT_EQ(ended, 8);
    EXPECT_EQ(woke, 0) << "a cancelled wait does not run on";
}

TEST(TaskGroup, JoinGivesUpAtItsDeadlineOnATaskThatDoesNotListen) {
    runtime::Runtime rt(runtime::RuntimeOptions{.io_threads = 2, .blocking_threads = 1});
    runtime::TaskGroup tasks(rt);
    std::latch started(1);
    std::latch release(1);
    EXPECT_TRUE(tasks.spawn([&]() -> asio::awaitable<void> {
        auto job = [&] {
            started.count_down();
            release.wait();
        };
        co_await rt.run_blocking(std::move(job));
    }));
    started.wait();
    tasks.stop();
    EXPECT_FALSE(tasks.join(std::chrono::steady_clock::now() + 50ms)) << "a blocking job cannot be cancelled";
    EXPECT_EQ(tasks.running(), 1U);
    release.count_down();
    EXPECT_TRUE(tasks.join(guard()));
}

TEST(TaskGroup, NothingStartsAfterStop) {
    runtime::Runtime rt(runtime::RuntimeOptions{.io_threads = 2});
    runtime::TaskGroup tasks(rt);
    tasks.stop();
    std::atomic<bool> ran{false};
    EXPECT_FALSE(tasks.spawn([&]() -> asio::awaitable<void> {
        ran = true;
        co_return;
    }));
    EXPECT_EQ(tasks.running(), 0U);
    EXPECT_TRUE(tasks.join(guard()));
    rt.stop();
    rt.join();
    EXPECT_FALSE(ran);
}

TEST(TaskGroup, WhatEscapesATaskIsReportedButNotTheEndThatStopMeans) {
    std::mutex mutex;
    std::string seen;
    runtime::Runtime rt(
        runtime::RuntimeOptions{.io_threads = 2, .on_task_error = [&](std::exception_ptr error) {
                                    try {
                                        std::rethrow_exception(error);
                                    } catch (const std::exception& e) {
                                        const std::lock_guard lock(mutex);
                                        seen = e.what();
                                    }
                                }});
    runtime::TaskGroup tasks(rt);
    EXPECT_TRUE(tasks.spawn([]() -> asio::awaitable<void> {
        co_await runtime::sleep_for(1ms);
        throw std::runtime_error("task failed");
    }));
    EXPECT_TRUE(tasks.join(guard()));
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(seen, "task failed");
        seen.clear();
    }

    // A stopped task meets operation_aborted at its next wait and ends with it: that is no fault.
    runtime::TaskGroup stopping(rt);
    std::latch waiting(1);
    EXPECT_TRUE(stopping.spawn([&]() -> asio::awaitable<void> {
        waiting.count_down();
        co_await runtime::sleep_for(1h);
    }));
    waiting.wait();
    stopping.stop();
    EXPECT_TRUE(stopping.join(guard()));
    const std::lock_guard lock(mutex);
    EXPECT_EQ(seen, "");
}

// A spawn on one thread and a stop on another, released together, round after round: the spawn either is
// refused or its task ends by the join, and neither side throws. Before a spawned task first runs on its
// strand, a stop could cancel it in a way that lost the task's end (join then waited out its bound), threw
// out of spawn(), or emitted the signal while spawn() was still connecting it.
TEST(TaskGroup, ASpawnThatMeetsAStopOnAnotherThreadEndsByTheJoin) {
    // Several spawns a round give the stop several gaps to land in. Alone the rounds take a few seconds; on a
    // loaded machine the race stops after 20 s, with 500 rounds at least. A join's bound only guards against
    // a lost end, which never ends: room for a starved runtime thread.
    constexpr int kRounds = 10000;
    const auto race = test_support::race_spawns_against_a_stop(kRounds, 8, 10s, 20s, 500);
    EXPECT_EQ(race.stuck, 0) << "tasks that never ended, in round " << race.rounds << " of " << kRounds;
    EXPECT_EQ(race.threw, 0) << "spawn() or stop() threw";
    EXPECT_EQ(race.escaped, 0) << "an error escaped the group";
    EXPECT_GT(race.accepted, 0) << "no spawn came before its stop: the race was never run";
}

}  // namespace
