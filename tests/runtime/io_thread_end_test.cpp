// A test's io thread ends with its fixture: every coroutine frame started on it is gone when its Running
// ends, while the fixture's other members still exist, however the frame was held when the threads stopped.
// Each case leaves a coroutine suspended on something that only an owner's context lets go of; that context's
// shutdown then posts the frame's unwinding to the io thread's context, already shut down by then.
#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "runtime/async/async.h"
#include "runtime/async/watch.h"
#include "support/io_thread.h"

namespace {

namespace asio = boost::asio;

runtime::RuntimeOptions one_blocking_thread() {
    return runtime::RuntimeOptions{.io_threads = 2, .blocking_threads = 1, .scan_threads = 1};
}

// A fixture member that a frame writes to as it unwinds; its vector's buffer is on the heap from the start,
// so a write after the member is gone is a use after free that AddressSanitizer reports.
struct Ledger {
    Ledger() { events.reserve(4); }

    std::mutex mutex;  // guards events
    std::vector<std::string> events;

    void note(std::string event) {
        const std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }
    [[nodiscard]] std::vector<std::string> seen() {
        const std::lock_guard lock(mutex);
        return events;
    }
};

// Notes in the ledger that its frame unwound.
struct Unwinds {
    Unwinds(Ledger& to, std::string what) : ledger(to), name(std::move(what)) {}
    Unwinds(const Unwinds&) = delete;
    Unwinds& operator=(const Unwinds&) = delete;
    ~Unwinds() { ledger.note(name + " unwound"); }

    Ledger& ledger;
    std::string name;
};

// Holds the blocking lane's one thread until opened.
class Gate {
  public:
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;  // guards open_
    std::condition_variable opened_;
    bool open_ = false;
};

// Waits until the io thread has run everything posted to it so far.
void drain(const asio::any_io_executor& executor) {
    std::promise<void> reached;
    asio::post(executor, [&reached] { reached.set_value(); });
    reached.get_future().wait();
}

// Tells `waiting` once the calling coroutine has suspended in the wait it starts next: what is posted now
// runs after the handler that started that wait, on a context that one thread runs.
asio::awaitable<void> tell_when_suspended(std::promise<void>& waiting) {
    asio::post(co_await asio::this_coro::executor, [&waiting] { waiting.set_value(); });
}

asio::awaitable<void> hold_the_lane(runtime::Runtime& rt, Gate& gate, std::promise<void>& busy) {
    co_await rt.run_blocking([&gate, &busy] {
        busy.set_value();
        gate.pass();
    });
}

asio::awaitable<void> queued_behind(runtime::Runtime& rt, Ledger& ledger, std::promise<void>& queued) {
    const Unwinds unwinds{ledger, "io call"};
    co_await tell_when_suspended(queued);
    co_await rt.run_blocking([] {});
    ledger.note("job ran");
}

// A runtime whose lane's one thread is held by a job until the runtime has stopped: a job queued behind it
// never runs, and only the runtime's shutdown lets go of its caller.
struct BusyLaneFixture {
    test_support::IoThread io;
    runtime::Runtime rt{one_blocking_thread()};
    Gate gate;
    Ledger ledger;
    test_support::IoThread::Running running = io.start({test_support::IoThread::Reach(
        [this] {
            rt.stop();
            gate.open();
            rt.join();
        },
        [this] { rt.shutdown(); })});

    void hold_the_lane() {
        std::promise<void> busy;
        asio::co_spawn(io.executor(), ::hold_the_lane(rt, gate, busy), asio::detached);
        busy.get_future().wait();
    }
};

TEST(IoThreadEnd, AFrameAwaitingABlockingJobEndsWithTheRunning) {
    std::optional<BusyLaneFixture> fixture(std::in_place);
    fixture->hold_the_lane();
    std::promise<void> queued;
    asio::co_spawn(fixture->io.executor(), queued_behind(fixture->rt, fixture->ledger, queued),
                   asio::detached);
    queued.get_future().wait();

    fixture->running.stop();
    EXPECT_EQ(fixture->ledger.seen(), std::vector<std::string>{"io call unwound"});
    fixture.reset();
}

// A coroutine of the runtime that awaits one started on the io thread: the io frame's end, late as above,
// releases the runtime's coroutine, whose unwinding is posted to the runtime's context after its shutdown.
asio::awaitable<void> awaits_the_io_thread(BusyLaneFixture& fixture, std::promise<void>& queued) {
    const Unwinds unwinds{fixture.ledger, "runtime task"};
    co_await asio::co_spawn(fixture.io.executor(), queued_behind(fixture.rt, fixture.ledger, queued),
                            asio::use_awaitable);
}

TEST(IoThreadEnd, ARuntimeTaskAwaitingTheIoThreadEndsWithTheRunning) {
    std::optional<BusyLaneFixture> fixture(std::in_place);
    fixture->hold_the_lane();
    std::promise<void> queued;
    asio::co_spawn(fixture->rt.executor(), awaits_the_io_thread(*fixture, queued), asio::detached);
    queued.get_future().wait();

    fixture->running.stop();
    auto seen = fixture->ledger.seen();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"io call unwound", "runtime task unwound"}));
    fixture.reset();
}

asio::awaitable<void> follow(runtime::WatchReceiver<int> receiver, Ledger& ledger) {
    const Unwinds unwinds{ledger, "follower"};
    while (co_await receiver.changed()) {
    }
}

// A watch made on the runtime, followed on the io thread; its sender is a member that goes after the Running.
struct WatchFixture {
    test_support::IoThread io;
    runtime::Runtime rt{one_blocking_thread()};
    Ledger ledger;
    runtime::WatchSender<int> sender = start_following();
    test_support::IoThread::Running running = io.start({rt});

    runtime::WatchSender<int> start_following() {
        auto made = runtime::make_watch<int>(rt.executor(), 0);
        asio::co_spawn(io.executor(), follow(std::move(made.second), ledger), asio::detached);
        return std::move(made.first);
    }
};

TEST(IoThreadEnd, AFrameAwaitingAWatchOfTheRuntimeEndsWithTheRunning) {
    std::optional<WatchFixture> fixture(std::in_place);
    drain(fixture->io.executor());  // the follower waits on the watch's doorbell now
    ASSERT_EQ(fixture->sender.receiver_count(), 1U);

    fixture->running.stop();
    EXPECT_EQ(fixture->sender.receiver_count(), 0U);
    EXPECT_EQ(fixture->ledger.seen(), std::vector<std::string>{"follower unwound"});
    fixture.reset();  // the sender's end closes the watch and rings whatever still follows it
}

}  // namespace
