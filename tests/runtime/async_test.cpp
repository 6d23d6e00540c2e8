#include "runtime/async/async.h"

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "runtime/async/channel.h"
#include "runtime/async/oneshot.h"
#include "runtime/async/task_group.h"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using runtime::Runtime;
using runtime::RuntimeOptions;

// Only a guard against a hung test; no test depends on how long anything takes.
constexpr auto kHangGuard = 30s;

// Runs `task` on the runtime and returns its result in the test thread.
template <class T>
T run(Runtime& rt, asio::awaitable<T> task) {
    auto future = asio::co_spawn(rt.executor(), std::move(task), asio::use_future);
    if (future.wait_for(kHangGuard) != std::future_status::ready) {
        ADD_FAILURE() << "task did not finish";
        std::abort();
    }
    return future.get();
}

// Two jobs that can only both succeed when they run at the same time on different threads: each releases
// the other and then waits for the other's release (with a bound, so a failure cannot hang the test).
struct Rendezvous {
    std::binary_semaphore a_arrived{0};
    std::binary_semaphore b_arrived{0};
    std::atomic<int> met{0};
    std::promise<void> done_promise;
    std::future<void> done = done_promise.get_future();
    std::atomic<int> finished{0};

    void side(std::binary_semaphore& mine, std::binary_semaphore& theirs) {
        mine.release();
        if (theirs.try_acquire_for(kHangGuard)) {
            ++met;
        }
        if (++finished == 2) {
            done_promise.set_value();
        }
    }
    void a() { side(a_arrived, b_arrived); }
    void b() { side(b_arrived, a_arrived); }
    bool both_met() {
        EXPECT_EQ(done.wait_for(2 * kHangGuard), std::future_status::ready);
        return met == 2;
    }
};

TEST(Runtime, TasksRunOnSeveralThreadsAtOnce) {
    Runtime rt(RuntimeOptions{.io_threads = 2});
    runtime::TaskGroup tasks(rt);
    EXPECT_EQ(rt.io_thread_count(), 2U);
    Rendezvous r;
    EXPECT_TRUE(tasks.spawn([&]() -> asio::awaitable<void> {
        r.a();
        co_return;
    }));
    EXPECT_TRUE(tasks.spawn([&]() -> asio::awaitable<void> {
        r.b();
        co_return;
    }));
    EXPECT_TRUE(r.both_met());
}

TEST(Runtime, UsesAtLeastTwoThreads) {
    Runtime one(RuntimeOptions{.io_threads = 1});
    EXPECT_EQ(one.io_thread_count(), 2U);
    Runtime automatic;
    EXPECT_GE(automatic.io_thread_count(), 2U);
    EXPECT_GE(automatic.io_thread_count(), std::thread::hardware_concurrency());
}

TEST(Runtime, SuspendedTasksDoNotHoldThreads) {
    // 32 tasks wait at once on two threads; each passes a token to the next, started in reverse order so that
    // every task is already waiting when the first token arrives.
    Runtime rt(RuntimeOptions{.io_threads = 2});
    runtime::TaskGroup tasks(rt);
    constexpr int kCount = 32;
    std::vector<std::unique_ptr<runtime::Channel<int>>> links;
    for (int i = 0; i <= kCount; ++i) {
        links.push_back(std::make_unique<runtime::Channel<int>>(rt.executor(), 1));
    }
    for (int i = kCount - 1; i >= 0; --i) {
        EXPECT_TRUE(tasks.spawn([&, i]() -> asio::awaitable<void> {
            auto token = co_await links[i]->receive();
            EXPECT_TRUE(links[i + 1]->try_send(token.value_or(-1000) + 1));
        }));
    }
    ASSERT_TRUE(links[0]->try_send(0));
    const auto last = run(rt, links[kCount]->receive());
    EXPECT_EQ(last, std::optional<int>(kCount));
}

TEST(Runtime, FailingTasksAndHandlersAreReportedAndWorkersSurvive) {
    std::mutex mutex;
    std::vector<std::string> seen;
    Runtime rt(RuntimeOptions{.io_threads = 2, .on_task_error = [&](std::exception_ptr error) {
                                  try {
                                      std::rethrow_exception(error);
                                  } catch (const std::exception& e) {
                                      const std::lock_guard lock(mutex);
                                      seen.emplace_back(e.what());
                                  }
                              }});
    runtime::TaskGroup tasks(rt);
    EXPECT_TRUE(tasks.spawn([]() -> asio::awaitable<void> {
        co_await runtime::sleep_for(1ms);
        throw std::runtime_error("task after a suspension");
    }));
    EXPECT_TRUE(tasks.spawn([]() -> asio::awaitable<void> { throw std::runtime_error("task at once"); }));
    // Plain handlers unwind out of a worker's run loop instead of finishing a task.
    for (std::size_t i = 0; i < rt.io_thread_count(); ++i) {
        asio::post(rt.executor(), [] { throw std::runtime_error("plain handler"); });
    }

    // Both workers are still there to meet each other.
    Rendezvous r;
    asio::post(rt.executor(), [&] { r.a(); });
    asio::post(rt.executor(), [&] { r.b(); });
    EXPECT_TRUE(r.both_met());
    // The delayed task may still be on its way; wait for its report through the runtime itself.
    run(rt, []() -> asio::awaitable<void> { co_await runtime::sleep_for(5ms); }());
    for (int i = 0; i < 1000; ++i) {
        {
            const std::lock_guard lock(mutex);
            if (seen.size() == 4) {
                break;
            }
        }
        run(rt, []() -> asio::awaitable<void> { co_await runtime::sleep_for(1ms); }());
    }
    const std::lock_guard lock(mutex);
    const std::multiset<std::string> got(seen.begin(), seen.end());
    EXPECT_EQ(got, (std::multiset<std::string>{"task after a suspension", "task at once", "plain handler",
                                               "plain handler"}));
}

TEST(Runtime, FailingTaskWithoutHandlerIsDropped) {
    Runtime rt(RuntimeOptions{.io_threads = 2});
    runtime::TaskGroup tasks(rt);
    EXPECT_TRUE(tasks.spawn([]() -> asio::awaitable<void> { throw std::runtime_error("nobody listens"); }));
    asio::post(rt.executor(), [] { throw std::runtime_error("nobody listens either"); });
    EXPECT_EQ(run(rt, []() -> asio::awaitable<int> { co_return 7; }()), 7);
}

struct NoDefault {
    explicit NoDefault(int v) : value(std::make_unique<int>(v)) {}
    std::unique_ptr<int> value;  // move-only as well
};

TEST(RunBlocking, RunsOnThePoolAndResumesOnTheRuntime) {
    Runtime rt(RuntimeOptions{.io_threads = 2, .blocking_threads = 2});
    const auto on_io = [&rt] { return rt.executor().running_in_this_thread(); };
    auto outcome = run(rt, [&]() -> asio::awaitable<std::vector<bool>> {
        std::vector<bool> io_thread;
        const auto value = co_await rt.run_blocking([&] {
            io_thread.push_back(on_io());
            return NoDefault(41);
        });
        io_thread.push_back(on_io());
        EXPECT_EQ(*value.value, 41);
        co_await rt.run_blocking([&] { io_thread.push_back(on_io()); });
        io_thread.push_back(on_io());
        co_return io_thread;
    }());
    EXPECT_EQ(outcome, (std::vector<bool>{false, true, false, true}));
}

TEST(RunBlocking, ExceptionsReachTheAwaitingTask) {
    Runtime rt(RuntimeOptions{.io_threads = 2});
    struct JobFailed : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    const auto caught = run(rt, [&]() -> asio::awaitable<std::string> {
        std::string what;
        try {
            (void)co_await rt.run_blocking([]() -> int { throw JobFailed("value job"); });
        } catch (const JobFailed& e) {
            what += e.what();
        }
        try {
            co_await rt.run_blocking([] { throw JobFailed("void job"); });
        } catch (const JobFailed& e) {
            what += std::string(",") + e.what();
        }
        co_return what;
    }());
    EXPECT_EQ(caught, "value job,void job");
}

TEST(RunBlocking, PoolIsBounded) {
    Runtime rt(RuntimeOptions{.io_threads = 2, .blocking_threads = 2});
    std::mutex mutex;
    std::set<std::thread::id> pool_threads;
    std::vector<std::future<void>> jobs;
    for (int i = 0; i < 24; ++i) {
        jobs.push_back(asio::co_spawn(
            rt.executor(),
            [&]() -> asio::awaitable<void> {
                co_await rt.run_blocking([&] {
                    const std::lock_guard lock(mutex);
                    pool_threads.insert(std::this_thread::get_id());
                });
            },
            asio::use_future));
    }
    for (auto& job : jobs) {
        ASSERT_EQ(job.wait_for(kHangGuard), std::future_status::ready);
        job.get();
    }
    EXPECT_GE(pool_threads.size(), 1U);
    EXPECT_LE(pool_threads.size(), 2U);
}

// A run_blocking call on a strand and a cancellation signal of its own: the test knows when the call has
// handed its job over (the strand has run past the handler that started it) and stops it there.
class BlockingCall {
  public:
    enum class Lane { short_jobs, scans };

    template <class Job>
    BlockingCall(Runtime& rt, Job job, Lane lane = Lane::short_jobs)
        : strand_(asio::make_strand(rt.executor())) {
        asio::co_spawn(
            strand_,
            [this, &rt, lane, job = std::move(job)]() mutable -> asio::awaitable<void> {
                handing_over_.set_value();
                if (lane == Lane::scans) {
                    co_await rt.run_scan(std::move(job));
                } else {
                    co_await rt.run_blocking(std::move(job));
                }
            },
            asio::bind_cancellation_slot(
                signal_.slot(), [this](const std::exception_ptr& error) { ended_.set_value(error); }));
        EXPECT_EQ(handing_over_.get_future().wait_for(kHangGuard), std::future_status::ready);
        EXPECT_EQ(asio::post(strand_, asio::use_future).wait_for(kHangGuard), std::future_status::ready);
    }
    BlockingCall(const BlockingCall&) = delete;
    BlockingCall& operator=(const BlockingCall&) = delete;

    void stop() {
        asio::post(strand_, [this] { signal_.emit(asio::cancellation_type::terminal); });
    }
    // Whether the call has ended within `bound`, and then with operation_aborted.
    [[nodiscard]] bool aborted_within(std::chrono::milliseconds bound) {
        if (ended_future_.wait_for(bound) != std::future_status::ready) {
            return false;
        }
        try {
            if (const auto error = ended_future_.get()) {
                std::rethrow_exception(error);
            }
        } catch (const boost::system::system_error& e) {
            return e.code() == asio::error::operation_aborted;
        }
        return false;
    }
    // Waits for the call's end, whatever it is.
    void wait() {
        if (ended_future_.valid()) {
            EXPECT_EQ(ended_future_.wait_for(kHangGuard), std::future_status::ready);
        }
    }

  private:
    asio::strand<Runtime::Executor> strand_;
    asio::cancellation_signal signal_;
    std::promise<void> handing_over_;
    std::promise<std::exception_ptr> ended_;
    std::future<std::exception_ptr> ended_future_ = ended_.get_future();
};

// Holds every thread of a pool of `threads` until released.
class HeldPool {
  public:
    HeldPool(Runtime& rt, std::ptrdiff_t threads) : started_(threads) {
        for (std::ptrdiff_t i = 0; i < threads; ++i) {
            holders_.push_back(asio::co_spawn(rt.executor(), rt.run_blocking([this] {
                started_.count_down();
                release_.wait();
            }),
                                              asio::use_future));
        }
        started_.wait();
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    void release() {
        if (!released_) {
            released_ = true;
            release_.count_down();
            for (auto& holder : holders_) {
                EXPECT_EQ(holder.wait_for(kHangGuard), std::future_status::ready);
            }
        }
    }

  private:
    std::latch started_;
    std::latch release_{1};
    bool released_ = false;
    std::vector<std::future<void>> holders_;
};

// A job queued behind busy threads never sees a stop of its own; its caller's stop drops it there and the
// caller ends at once, as a stopped job's does, whether or not the job takes a stop token.
TEST(RunBlocking, AJobStoppedBeforeItStartsIsDroppedAtOnce) {
    for (const bool takes_token : {false, true}) {
        Runtime rt(RuntimeOptions{.io_threads = 2, .blocking_threads = 1});
        HeldPool held(rt, 1);
        std::atomic<bool> ran{false};
        std::optional<BlockingCall> call;
        if (takes_token) {
            call.emplace(rt, [&ran](const std::stop_token&) { ran = true; });
        } else {
            call.emplace(rt, [&ran] { ran = true; });
        }
        call->stop();
        EXPECT_TRUE(call->aborted_within(2s)) << "the queued job held its caller; token: " << takes_token;
        held.release();
        call->wait();
        // The pool runs its queue in order: once a later job has run, the dropped one had its turn.
        run(rt, rt.run_blocking([] {}));
        EXPECT_FALSE(ran) << "token: " << takes_token;
    }
}

// A scan stuck in the kernel holds neither its caller's stop nor the short jobs; the bounded join says it
// still runs, and joins once it has ended.
TEST(RunScan, AStoppedScanLeavesItsCallerAndTheBoundedJoinTellsItStillRuns) {
    Runtime rt(RuntimeOptions{.io_threads = 2, .blocking_threads = 1, .scan_threads = 1});
    auto release = std::make_shared<std::latch>(1);
    auto running = std::make_shared<std::latch>(1);
    BlockingCall call(
        rt,
        [release, running] {
            running->count_down();
            release->wait();
            return 1;
        },
        BlockingCall::Lane::scans);
    running->wait();
    EXPECT_EQ(run(rt, rt.run_blocking([] { return 2; })), 2) << "a short job waited behind a scan";
    call.stop();
    EXPECT_TRUE(call.aborted_within(2s)) << "the running scan held its caller";

    rt.stop();
    EXPECT_FALSE(rt.join(std::chrono::steady_clock::now() + 100ms));
    release->count_down();
    EXPECT_TRUE(rt.join(std::chrono::steady_clock::now() + kHangGuard));
}

TEST(Oneshot, DeliversOneValueOrReportsClosed) {
    Runtime rt(RuntimeOptions{.io_threads = 2});
    using Result = std::expected<std::unique_ptr<int>, runtime::OneshotError>;
    const auto value_of = [](const Result& r) { return r && *r ? **r : -1; };

    {  // sent before the receiver waits
        auto [tx, rx] = runtime::make_oneshot<std::unique_ptr<int>>(rt.executor());
        EXPECT_TRUE(tx.send(std::make_unique<int>(1)));
        EXPECT_FALSE(tx.send(std::make_unique<int>(2))) << "a second send must be refused";
        { auto gone = std::move(tx); }  // dropping a sender that has sent keeps its value
        EXPECT_EQ(value_of(run(rt, rx.receive())), 1);
        EXPECT_EQ(run(rt, rx.receive()), Result(std::unexpected(runtime::OneshotError::closed)))
            << "the value is taken once";
    }
    {  // the receiver waits first; the value comes from a thread outside the runtime
        auto [tx, rx] = runtime::make_oneshot<std::unique_ptr<int>>(rt.executor());
        auto waiting = asio::co_spawn(rt.executor(), rx.receive(), asio::use_future);
        std::thread sender(
            [tx = std::move(tx)]() mutable { EXPECT_TRUE(tx.send(std::make_unique<int>(3))); });
        sender.join();
        ASSERT_EQ(waiting.wait_for(kHangGuard), std::future_status::ready);
        EXPECT_EQ(value_of(waiting.get()), 3);
    }
    {  // the sender goes away without sending, while the receiver waits
        auto [tx, rx] = runtime::make_oneshot<std::unique_ptr<int>>(rt.executor());
        auto waiting = asio::co_spawn(rt.executor(), rx.receive(), asio::use_future);
        { auto gone = std::move(tx); }
        ASSERT_EQ(waiting.wait_for(kHangGuard), std::future_status::ready);
        EXPECT_EQ(waiting.get(), Result(std::unexpected(runtime::OneshotError::closed)));
    }
    {  // the sender went away before the receiver asked
        auto [tx, rx] = runtime::make_oneshot<std::unique_ptr<int>>(rt.executor());
        { auto gone = std::move(tx); }
        EXPECT_EQ(run(rt, rx.receive()), Result(std::unexpected(runtime::OneshotError::closed)));
    }
    {  // nobody will receive: the sender learns it
        auto [tx, rx] = runtime::make_oneshot<std::unique_ptr<int>>(rt.executor());
        { auto gone = std::move(rx); }
        EXPECT_FALSE(tx.send(std::make_unique<int>(4)));
    }
    EXPECT_EQ(runtime::error_code_text(runtime::OneshotError::closed), "closed");
}

TEST(Channel, DeliversEveryMessageFromManyProducersInOrderPerProducer) {
    Runtime rt(RuntimeOptions{.io_threads = 2});
    runtime::TaskGroup tasks(rt);
    runtime::Channel<std::pair<int, int>> channel(rt.executor(), 8);
    constexpr int kProducers = 4;  // two threads outside the runtime, two coroutines
    constexpr int kPerProducer = 500;

    auto consumer = asio::co_spawn(
        rt.executor(),
        [&]() -> asio::awaitable<std::vector<std::vector<int>>> {
            std::vector<std::vector<int>> got(kProducers);
            for (int i = 0; i < kProducers * kPerProducer; ++i) {
                auto message = co_await channel.receive();
                if (!message) {
                    break;
                }
                got.at(static_cast<std::size_t>(message->first)).push_back(message->second);
            }
            co_return got;
        },
        asio::use_future);

    std::vector<std::thread> threads;
    for (int p = 0; p < 2; ++p) {
        threads.emplace_back([&, p] {
            for (int n = 0; n < kPerProducer; ++n) {
                // A full queue refuses; this producer is not a coroutine, so it retries.
                while (!channel.try_send({p, n})) {
                    std::this_thread::yield();
                }
            }
        });
    }
    for (int p = 2; p < kProducers; ++p) {
        EXPECT_TRUE(tasks.spawn([&, p]() -> asio::awaitable<void> {
            for (int n = 0; n < kPerProducer; ++n) {
                EXPECT_TRUE(co_await channel.send({p, n}));
            }
        }));
    }
    for (auto& t : threads) {
        t.join();
    }
    ASSERT_EQ(consumer.wait_for(kHangGuard), std::future_status::ready);
    const auto got = consumer.get();
    std::vector<int> expected(kPerProducer);
    for (int n = 0; n < kPerProducer; ++n) {
        expected[static_cast<std::size_t>(n)] = n;
    }
    for (int p = 0; p < kProducers; ++p) {
        EXPECT_EQ(got[static_cast<std::size_t>(p)], expected) << "producer " << p;
    }
}

TEST(Channel, CloseWakesTheReceiverAndRefusesSenders) {
    Runtime rt(RuntimeOptions{.io_threads = 2});
    runtime::Channel<std::string> channel(rt.executor(), 1);
    std::promise<void> waiting_promise;
    auto waiting = waiting_promise.get_future();
    auto receiver = asio::co_spawn(
        rt.executor(),
        [&]() -> asio::awaitable<std::optional<std::string>> {
            waiting_promise.set_value();
            co_return co_await channel.receive();
        },
        asio::use_future);
    ASSERT_EQ(waiting.wait_for(kHangGuard), std::future_status::ready);
    channel.close();
    ASSERT_EQ(receiver.wait_for(kHangGuard), std::future_status::ready);
    // Either the receive was already waiting or it started after close: both end with nothing.
    EXPECT_EQ(receiver.get(), std::nullopt);
    EXPECT_FALSE(channel.is_open());
    EXPECT_FALSE(channel.try_send("late"));
    EXPECT_FALSE(run(rt, channel.send("late")));
    EXPECT_EQ(run(rt, channel.receive()), std::nullopt);
}

// Counts live coroutine frames: a frame that is destroyed without finishing still ends its locals.
struct FrameMarker {
    std::atomic<int>* live;
    explicit FrameMarker(std::atomic<int>* l) : live(l) { ++*live; }
    ~FrameMarker() { --*live; }
    FrameMarker(const FrameMarker&) = delete;
    FrameMarker& operator=(const FrameMarker&) = delete;
};

TEST(Runtime, StopEndsPendingTimersAndRefusesNewWork) {
    std::atomic<int> live{0};
    std::atomic<int> woke{0};
    std::atomic<bool> late_ran{false};
    const auto sleeper = [&]() -> asio::awaitable<void> {
        const FrameMarker marker(&live);
        co_await runtime::sleep_for(1h);
        ++woke;
    };
    {
        Runtime rt(RuntimeOptions{.io_threads = 2});
        runtime::TaskGroup tasks(rt);
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(tasks.spawn(sleeper));
        }
        // Stopping from inside a task, as the orderly exit does. The task reports through a promise of its
        // own: a completion handler queued after stop would never run.
        std::promise<void> stopped;
        EXPECT_TRUE(tasks.spawn([&]() -> asio::awaitable<void> {
            while (live < 8) {
                co_await runtime::sleep_for(1ms);
            }
            rt.stop();
            stopped.set_value();
        }));
        ASSERT_EQ(stopped.get_future().wait_for(kHangGuard), std::future_status::ready);
        EXPECT_THROW(rt.shutdown(), std::logic_error) << "nothing is destroyed while the threads may run";
        rt.join();
        EXPECT_EQ(live, 8) << "the join ends the threads and leaves the tasks that never resumed";
        rt.shutdown();
        EXPECT_EQ(live, 0) << "the shutdown releases the frames of tasks that never resumed, while what "
                              "they refer to still exists";
        rt.shutdown();
        EXPECT_TRUE(tasks.spawn([&]() -> asio::awaitable<void> {
            late_ran = true;
            co_return;
        }));
        asio::post(rt.executor(), [&] { late_ran = true; });
        EXPECT_FALSE(late_ran);
        EXPECT_EQ(woke, 0);
    }
    EXPECT_FALSE(late_ran);
    EXPECT_EQ(woke, 0);
    EXPECT_EQ(live, 0);
}

TEST(Runtime, DestructorStopsAndJoinsWithWorkPending) {
    std::atomic<int> live{0};
    {
        Runtime rt(RuntimeOptions{.io_threads = 2});
        runtime::TaskGroup tasks(rt);
        auto started = asio::co_spawn(
            rt.executor(),
            [&]() -> asio::awaitable<void> {
                const FrameMarker marker(&live);
                co_await runtime::sleep_for(1ms);
            },
            asio::use_future);
        ASSERT_EQ(started.wait_for(kHangGuard), std::future_status::ready);
        EXPECT_TRUE(tasks.spawn([&]() -> asio::awaitable<void> {
            const FrameMarker marker(&live);
            co_await runtime::sleep_for(1h);
        }));
        EXPECT_TRUE(tasks.spawn([&]() -> asio::awaitable<void> {
            const FrameMarker marker(&live);
            co_await rt.run_blocking([] { return 1; });
            co_await runtime::sleep_for(1h);
        }));
    }
    EXPECT_EQ(live, 0);
}

TEST(Runtime, JoinFromOwnThreadIsRefused) {
    Runtime rt(RuntimeOptions{.io_threads = 2});
    const bool refused = run(rt, [&]() -> asio::awaitable<bool> {
        try {
            rt.join();
        } catch (const std::logic_error&) {
            co_return true;
        }
        co_return false;
    }());
    EXPECT_TRUE(refused);
}

}  // namespace
