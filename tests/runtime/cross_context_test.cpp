// A waiter on an io_context of its own, woken from another thread: the context may end as soon as the wait
// has ended, whatever the waking thread still does. Each round makes a context, a waiter on it and a waker on
// a thread of its own, runs the context to its end and destroys it at once. The waker shares the waiter's
// core at the lowest priority, so the woken waiter usually runs, and its context goes, before the waker has
// left the call that woke it; anything the waker still held of the context is then read freed
// (AddressSanitizer reports it; without the sanitizers it shows as a crash or a corrupted heap at random).
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "runtime/async/broadcast.h"
#include "runtime/async/oneshot.h"
#include "runtime/async/semaphore.h"
#include "runtime/async/watch.h"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Each row runs kRounds rounds, or fewer on a loaded machine: it stops once kRowBudget has passed, with a
// floor of kMinRounds. Where other work keeps the core busy, the waker at the lowest priority waits long for
// each turn (a round can take hundreds of milliseconds), and the test's time must not grow with what runs
// beside it. Every round is the same race; alone, a row runs all its rounds well within the budget.
constexpr int kRounds = 300;
constexpr int kMinRounds = 10;
constexpr auto kRowBudget = 3s;

// Ties the calling thread, and the threads it starts, to the core it runs on; the old mask comes back at the
// end.
class OneCore {
  public:
    OneCore() {
        pinned_ = ::pthread_getaffinity_np(::pthread_self(), sizeof(old_), &old_) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(::sched_getcpu(), &one);
        pinned_ = pinned_ && ::pthread_setaffinity_np(::pthread_self(), sizeof(one), &one) == 0;
    }
    ~OneCore() {
        if (pinned_) {
            ::pthread_setaffinity_np(::pthread_self(), sizeof(old_), &old_);
        }
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

  private:
    cpu_set_t old_{};
    bool pinned_ = false;
};

// Runs `wake` on a thread of the lowest priority (a thread's own nice value, on Linux), which the woken
// waiter preempts. Not SCHED_IDLE: on a loaded machine that would starve the waker for seconds.
std::thread waker(std::function<void()> wake) {
    return std::thread([wake = std::move(wake)] {
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
        wake();
    });
}

// A value whose copies, dropped by the waking thread while the waiter's context is still there, make it
// linger a little: the woken side has all the more time to end its context first. Once the context has
// ended a yield serves nothing, and at the lowest priority on a busy core each one waits a long turn.
thread_local const std::atomic<bool>* t_context_ended = nullptr;  // on the waking thread: its round's flag
struct Lingering {
    int value = 0;
    Lingering() = default;
    explicit Lingering(int v) : value(v) {}
    Lingering(const Lingering&) = default;
    Lingering(Lingering&&) noexcept = default;
    Lingering& operator=(const Lingering&) = default;
    Lingering& operator=(Lingering&&) noexcept = default;
    ~Lingering() {
        if (t_context_ended != nullptr && !t_context_ended->load()) {
            std::this_thread::yield();
        }
    }
};

// One round: `start` spawns the waiter on the context and gives the waker's job; the context runs until the
// waiter is done and is then destroyed while the waker may still be returning. What the waiter saw comes
// back.
std::string round_trip(const std::function<std::function<void()>(asio::io_context&, std::string&)>& start) {
    std::string seen;
    std::atomic<bool> ended{false};
    std::thread thread;
    {
        asio::io_context io;
        auto wake = start(io, seen);
        thread = waker([&ended, wake = std::move(wake)] {
            t_context_ended = &ended;
            wake();
        });
        io.run();
    }
    ended = true;
    thread.join();
    return seen;
}

// A one-shot whose receiver waits on `io` and notes what it got; its sender, shared so that a job can hold
// it.
std::shared_ptr<runtime::OneshotSender<Lingering>> oneshot_waiter(asio::io_context& io, std::string& seen) {
    auto [sender, receiver] = runtime::make_oneshot<Lingering>(io.get_executor());
    asio::co_spawn(
        io,
        [&seen, receiver = std::move(receiver)]() mutable -> asio::awaitable<void> {
            auto got = co_await receiver.receive();
            seen = got ? std::to_string(got->value) : "closed";
        },
        asio::detached);
    return std::make_shared<runtime::OneshotSender<Lingering>>(std::move(sender));
}

struct Primitive {
    const char* name;
    std::function<std::function<void()>(asio::io_context&, std::string&)> start;
    std::string expected;
};

TEST(CrossContextWake, TheWaitersContextMayEndAsSoonAsTheWaitHasEnded) {
    const Primitive primitives[] = {
        {"one-shot",
         [](asio::io_context& io, std::string& seen) -> std::function<void()> {
             auto sender = oneshot_waiter(io, seen);
             return [sender] { EXPECT_TRUE(sender->send(Lingering(7))); };
         },
         "7"},
        {"one-shot, sender gone unsent",
         [](asio::io_context& io, std::string& seen) -> std::function<void()> {
             auto sender = oneshot_waiter(io, seen);
             return [sender]() mutable { sender.reset(); };
         },
         "closed"},
        {"watch",
         [](asio::io_context& io, std::string& seen) -> std::function<void()> {
             auto [sender, receiver] = runtime::make_watch<int>(io.get_executor(), 0);
             asio::co_spawn(
                 io,
                 [&seen, receiver = std::move(receiver)]() mutable -> asio::awaitable<void> {
                     const bool changed = co_await receiver.changed();
                     seen = changed ? std::to_string(receiver.borrow()) : "closed";
                 },
                 asio::detached);
             return [sender = std::make_shared<runtime::WatchSender<int>>(std::move(sender))] {
                 sender->send_replace(5);
             };
         },
         "5"},
        {"broadcast",
         [](asio::io_context& io, std::string& seen) -> std::function<void()> {
             auto [sender, receiver] = runtime::make_broadcast<int>(io.get_executor(), 4);
             asio::co_spawn(
                 io,
                 [&seen, receiver = std::move(receiver)]() mutable -> asio::awaitable<void> {
                     auto got = co_await receiver.receive();
                     seen = got.index() == 0 ? std::to_string(std::get<0>(got)) : "other";
                 },
                 asio::detached);
             return [sender = std::make_shared<runtime::BroadcastSender<int>>(std::move(sender))] {
                 EXPECT_EQ(sender->send(3), 1U);
             };
         },
         "3"},
        {"semaphore",
         [](asio::io_context& io, std::string& seen) -> std::function<void()> {
             auto semaphore = std::make_shared<runtime::Semaphore>(1);
             auto held = std::make_shared<runtime::SemaphorePermit>(*semaphore->try_acquire());
             asio::co_spawn(
                 io,
                 [&seen, semaphore]() -> asio::awaitable<void> {
                     auto permit = co_await semaphore->acquire();
                     seen = permit.held() ? "granted" : "none";
                 },
                 asio::detached);
             return [semaphore, held] { held->release(); };
         },
         "granted"},
    };
    const OneCore one_core;
    for (const auto& primitive : primitives) {
        SCOPED_TRACE(primitive.name);
        const auto budget_ends = std::chrono::steady_clock::now() + kRowBudget;
        for (int round = 0;
             round < kRounds && (round < kMinRounds || std::chrono::steady_clock::now() < budget_ends);
             ++round) {
            const auto seen = round_trip(primitive.start);
            ASSERT_EQ(seen, primitive.expected) << "round " << round;
        }
    }
}

}  // namespace
