// A multi-thread stress run of the coordination primitives, built with clang and ThreadSanitizer (see
// CMakeLists.txt). Exits 0 when every count adds up; ThreadSanitizer reports races itself and fails the run.
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "runtime/async/async_mutex.h"
#include "runtime/async/broadcast.h"
#include "runtime/async/watch.h"

namespace asio = boost::asio;

namespace {

constexpr int kThreads = 4;
constexpr int kLockers = 64;
constexpr int kLocksEach = 200;
constexpr int kReceivers = 16;
constexpr int kPublishes = 2000;

int fail(const char* what, long got, long wanted) {
    std::fprintf(stderr, "%s: got %ld, wanted %ld\n", what, got, wanted);
    return 1;
}

}  // namespace

int main() {
    asio::io_context io(kThreads);
    // Without this guard, run() could return as soon as a thread finds no work, and these threads
    // start before any coroutine is spawned. The later coroutines would then have no thread to run
    // on.
    auto guard = asio::make_work_guard(io);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&io] { io.run(); });
    }

    // The mutex guards a plain counter that many coroutines on many threads increment.
    runtime::AsyncMutex<long> counter;
    std::atomic<int> lockers_done{0};
    for (int i = 0; i < kLockers; ++i) {
        // co_spawn keeps the lambda object alive for as long as its coroutine runs, so the
        // captures stay valid across suspensions. They refer to locals of main, which stay alive
        // until the threads are joined.
        asio::co_spawn(
            io,
            [&]() -> asio::awaitable<void> {
                for (int k = 0; k < kLocksEach; ++k) {
                    auto held = co_await counter.lock();
                    ++*held;
                }
                // Reached after the last held has gone out of scope, so once lockers_done equals
                // kLockers no locker still owns the mutex. The try_lock at the end of main depends
                // on this order.
                ++lockers_done;
            },
            asio::detached);
    }

    // A watch published from two threads, followed by receivers until it closes.
    // No structured bindings: clang 14 cannot capture them.
    auto watch = runtime::make_watch<int>(io.get_executor(), 0);
    auto& sender = watch.first;
    auto& receiver = watch.second;
    std::atomic<int> receivers_closed{0};
    std::atomic<long> wakeups{0};
    for (int i = 0; i < kReceivers; ++i) {
        // The init-capture subscribes here on the main thread, before the publishing threads
        // exist, so each of the 16 receivers is in place for the first publish. How many publishes
        // a receiver sees depends on scheduling, so wakeups is printed and not checked.
        asio::co_spawn(
            io,
            [&, mine = sender.subscribe()]() mutable -> asio::awaitable<void> {
                while (co_await mine.changed()) {
                    (void)mine.borrow();
                    ++wakeups;
                }
                ++receivers_closed;
            },
            asio::detached);
    }
    { auto unused = std::move(receiver); }
    auto broadcast = runtime::make_broadcast<int>(io.get_executor(), 16);
    auto& events = broadcast.first;
    auto& first = broadcast.second;
    std::atomic<long> received{0};
    asio::co_spawn(
        io,
        [&, first = std::move(first)]() mutable -> asio::awaitable<void> {
            // BroadcastClosed is the one result that ends this loop; any other alternative adds
            // one to received.
            for (;;) {
                auto next = co_await first.receive();
                if (std::holds_alternative<runtime::BroadcastClosed>(next)) {
                    co_return;
                }
                ++received;
            }
        },
        asio::detached);
    {
        // Each publishing thread works through its own handles. The copies die with this block,
        // which leaves the originals as the last sender handles when they are moved away and
        // destroyed below.
        auto other = sender;
        auto other_events = events;
        std::thread a([&sender, &events] {
            for (int i = 0; i < kPublishes; ++i) {
                sender.send_replace(i);
                events.send(i);
            }
        });
        std::thread b([&other, &other_events] {
            for (int i = 0; i < kPublishes; ++i) {
                other.send_if_modified([i](int& v) {
                    v = -i;
                    return true;
                });
                other_events.send(i);
            }
        });
        a.join();
        b.join();
    }
    { auto closing = std::move(sender); }
    { auto closing = std::move(events); }

    // The broadcast reader is not counted here. It is waited for by the joins below, since run()
    // does not return while a spawned coroutine is outstanding.
    while (lockers_done.load() < kLockers || receivers_closed.load() < kReceivers) {
        std::this_thread::yield();
    }
    // Must come before the joins: while the guard holds work, run() never returns and join would
    // block forever.
    guard.reset();
    for (auto& t : threads) {
        t.join();
    }
    auto total = counter.try_lock();
    if (!total) {
        return fail("mutex left held", 1, 0);
    }
    // 64 lockers times 200 locks gives 12800; a smaller total means two increments overlapped.
    if (**total != long{kLockers} * kLocksEach) {
        return fail("counter", **total, long{kLockers} * kLocksEach);
    }
    std::printf("ok: %ld watch wake-ups, %ld broadcast values\n", wakeups.load(), received.load());
    return 0;
}
