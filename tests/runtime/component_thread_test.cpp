// A component's own thread: a start the system refuses, a join that gives up at its deadline and joins
// later, and the stop that reaches the body.
#include "runtime/async/component_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "support/no_new_threads.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Waits for the stop request, then notes that it saw it.
runtime::ComponentThread::Body until_stopped(std::atomic<bool>& saw_stop) {
    return [&saw_stop](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any requested;
        std::unique_lock lock(mutex);
        requested.wait(lock, stop, [] { return false; });
        saw_stop = stop.stop_requested();
    };
}

TEST(ComponentThread, AThreadThatCannotStartIsTheErrorAndLeavesNothingToWaitFor) {
    std::atomic<bool> ran{false};
    runtime::ComponentThread thread;
    {
        const test_support::NoNewThreads refused;
        const auto started = thread.start([&ran](std::stop_token) { ran = true; });
        ASSERT_FALSE(started);
        EXPECT_FALSE(started.error().empty());
    }
    EXPECT_TRUE(thread.join(Clock::now())) << "nothing runs";
    EXPECT_FALSE(ran);
}

TEST(ComponentThread, AJoinGivesUpAtItsDeadlineAndALaterOneJoins) {
    // A body that does not heed the stop, as a device call that hangs would not.
    std::promise<void> release;
    auto released = release.get_future().share();
    runtime::ComponentThread thread;
    EXPECT_TRUE(thread.join(Clock::now())) << "nothing to wait for before the start";
    ASSERT_TRUE(thread.start([released](std::stop_token) { released.wait(); }));
    thread.request_stop();
    const auto deadline = Clock::now() + 50ms;
    EXPECT_FALSE(thread.join(deadline));
    EXPECT_GE(Clock::now(), deadline);
    EXPECT_FALSE(thread.join(Clock::now() - 1s)) << "a deadline already passed returns at once";

    release.set_value();
    EXPECT_TRUE(thread.join(Clock::now() + 10s));
    EXPECT_TRUE(thread.join(Clock::now())) << "joined once; later joins find it ended";
}

TEST(ComponentThread, TheStopReachesTheBodyByRequestAndByTheOwnersEnd) {
    std::atomic<bool> saw_stop{false};
    runtime::ComponentThread thread;
    ASSERT_TRUE(thread.start(until_stopped(saw_stop)));
    EXPECT_FALSE(thread.join(Clock::now() + 20ms)) << "the body runs until the stop";
    thread.request_stop();
    thread.request_stop();
    EXPECT_TRUE(thread.join(Clock::now() + 10s));
    EXPECT_TRUE(saw_stop);

    std::atomic<bool> saw_end{false};
    {
        auto owned = std::make_unique<runtime::ComponentThread>();
        ASSERT_TRUE(owned->start(until_stopped(saw_end)));
    }
    EXPECT_TRUE(saw_end) << "the owner's end stopped the body and waited for it";
}

}  // namespace
