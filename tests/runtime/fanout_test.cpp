// The coordination primitives: watch, broadcast, the FIFO semaphore and mutex, and the fair choice.
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "runtime/async/async_mutex.h"
#include "runtime/async/broadcast.h"
#include "runtime/async/doorbell.h"
#include "runtime/async/select.h"
#include "runtime/async/semaphore.h"
#include "runtime/async/watch.h"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Runs every handler that is ready, without waiting for those that wait (a receiver waiting on a channel
// is pending work, so run() would never return); single-threaded and deterministic.
void drain(asio::io_context& io) {
    // A context that ran out of work in an earlier poll is stopped and would run nothing more, so
    // that state is cleared first.
    io.restart();
    // Polls until a whole pass runs nothing, so that a handler made ready by another one still
    // gets its turn before the caller checks the outcome.
    while (io.poll() > 0) {
    }
}

TEST(Watch, ReceiversWakeOnChangesAndLearnWhenTheLastSenderGoes) {
    asio::io_context io;
    auto [sender, receiver] = runtime::make_watch<int>(io.get_executor(), 0);
    // Subscribed before the first send but never awaited: it shows what a receiver sees that only
    // polls.
    auto second = sender.subscribe();
    std::vector<std::string> seen;
    asio::co_spawn(
        io,
        [&, receiver = std::move(receiver)]() mutable -> asio::awaitable<void> {
            // The loop runs once for each wake and ends when changed() yields false, which happens
            // once the last sender is gone. co_spawn keeps the closure, and with it the receiver
            // moved into it, until the coroutine ends.
            while (co_await receiver.changed()) {
                seen.push_back(std::to_string(receiver.borrow()));
            }
            seen.push_back("closed");
        },
        asio::detached);
    drain(io);
    EXPECT_TRUE(seen.empty()) << "the first value counts as seen";

    sender.send_replace(1);
    sender.send_replace(2);  // folded: only the newest is seen
    drain(io);
    EXPECT_EQ(seen, (std::vector<std::string>{"2"}));

    // The callback's result, not a comparison of values, says whether the value changed: it
    // returns false here, so nobody is notified.
    EXPECT_FALSE(sender.send_if_modified([](int& v) { return v == 99; }));
    drain(io);
    EXPECT_EQ(seen.size(), 1U) << "an unmodified value wakes nobody";
    // Raises the stored 2 to 3 and returns true, so the change is announced.
    EXPECT_TRUE(sender.send_if_modified([](int& v) { return ++v == 3; }));
    drain(io);
    EXPECT_EQ(seen, (std::vector<std::string>{"2", "3"}));

    EXPECT_TRUE(second.has_changed());
    // Reading through borrow_and_update() also marks the value as seen, which is why has_changed()
    // turns false on the next line.
    EXPECT_EQ(second.borrow_and_update(), 3);
    EXPECT_FALSE(second.has_changed());

    auto copy = sender;  // two senders: the channel stays open until both are gone
    { auto gone = std::move(sender); }
    drain(io);
    EXPECT_EQ(seen.back(), "3");
    EXPECT_FALSE(second.closed());
    // There is no drain between this send and the loss of the last sender, so the receiver finds
    // both at once. It must deliver the 4 before it reports the end.
    copy.send_replace(4);
    { auto gone = std::move(copy); }
    drain(io);
    EXPECT_EQ(seen, (std::vector<std::string>{"2", "3", "4", "closed"}));
    EXPECT_TRUE(second.closed());
    EXPECT_EQ(second.borrow(), 4) << "the last value stays readable";
}

// Races `wait` against a timer of `bound`: true when `wait` finished first. The loser is cancelled.
using Race = asio::awaitable<bool> (*)(asio::awaitable<bool> wait, std::chrono::milliseconds bound);

// An awaitable does not start until it is awaited, so the timer is made, and the bound begins to
// count, only when the race itself runs. Both races judge by the index of the winner, so the false
// returned here is never read.
asio::awaitable<bool> timer_after(std::chrono::milliseconds bound) {
    asio::steady_timer timer(co_await asio::this_coro::executor, bound);
    co_await timer.async_wait(asio::use_awaitable);
    co_return false;
}

asio::awaitable<bool> race_by_operator(asio::awaitable<bool> wait, std::chrono::milliseconds bound) {
    using namespace asio::experimental::awaitable_operators;
    // The result is a variant with one alternative for each side. Index 0 means that the left
    // side, the wait, finished first, whatever bool it holds.
    auto either = std::move(wait) || timer_after(bound);
    co_return (co_await std::move(either)).index() == 0;
}

asio::awaitable<bool> race_by_select(asio::awaitable<bool> wait, std::chrono::milliseconds bound) {
    // Awaitables can only be moved, and an initializer list would have to copy them, so the
    // choices are pushed one by one.
    std::vector<asio::awaitable<bool>> choices;
    choices.push_back(std::move(wait));
    choices.push_back(timer_after(bound));
    auto chosen = runtime::select_fair(std::move(choices));
    co_return (co_await std::move(chosen)).first == 0;
}

struct RaceCase {
    const char* name;
    Race race;
};
// The tests below run once with each way of racing, since each has its own way of cancelling the
// loser.
const RaceCase kRaces[] = {{"operator ||", race_by_operator}, {"select_fair", race_by_select}};

// A wait that lost a race is cancelled; a ring after it must still end the next wait at once (bounded here
// by a long timer, which must lose).
TEST(Doorbell, KeepsARingThatCameAfterAWaitLostARace) {
    for (const auto& [name, race] : kRaces) {
        SCOPED_TRACE(name);
        asio::io_context io;
        runtime::detail::Doorbell bell(io.get_executor());
        std::vector<std::string> events;
        asio::co_spawn(
            io,
            [&, race = race]() -> asio::awaitable<void> {
                // Nobody has rung yet, so the timer ends this race after 10 ms and the bell's wait
                // is cancelled.
                auto lost = race(bell.wait(), 10ms);
                events.push_back(co_await std::move(lost) ? "rung" : "timer");
                // Rung while nobody waits: the bell has to remember it for the next wait, and the
                // cancelled wait must not use it up.
                bell.ringer().ring();
                auto woken = race(bell.wait(), 5s);
                events.push_back(co_await std::move(woken) ? "rung" : "timer");
            },
            asio::detached);
        // run() and not drain(), because the first race needs real time to pass. It returns when
        // the coroutine has ended, as no other work is left.
        io.run();
        EXPECT_EQ(events, (std::vector<std::string>{"timer", "rung"}));
    }
}

// The same at the watch: another thread changes the value while the receiver, whose last wait lost a race,
// checks for a change and starts waiting again. Whichever way the two interleave, the change must end the
// wait at once; a change that falls between the check and the wait is seen only through the doorbell.
TEST(Watch, AChangeJustAfterALostRaceIsNotMissed) {
    // Where the send falls between the check and the wait differs from round to round, so many
    // rounds are needed to meet the narrow gap.
    constexpr int kRounds = 2000;
    for (const auto& [name, race] : kRaces) {
        SCOPED_TRACE(name);
        asio::io_context io;
        auto channel = runtime::make_watch<int>(io.get_executor(), 0);
        auto& sender = channel.first;
        std::atomic<int> go{0};  // the round whose change the sending thread may make
        std::thread sending([&] {
            for (int round = 1; round <= kRounds; ++round) {
                // Holds the send back until the receiver has lost this round's first race. There
                // is thus one send for each round, and none can end that first race early.
                while (go.load() < round) {
                    std::this_thread::yield();
                }
                sender.send_replace(round);
            }
        });
        int missed_in = 0;
        asio::co_spawn(
            io,
            [&, race = race, receiver = std::move(channel.second)]() mutable -> asio::awaitable<void> {
                for (int round = 1; round <= kRounds; ++round) {
                    // The receiver has already seen the value of the round before, so this wait
                    // has nothing to report and the expired timer must win.
                    auto lost = race(receiver.changed(), 0ms);
                    if (co_await std::move(lost)) {
                        // A negative round marks a wake without a change, a positive one further
                        // down a change that was missed. Zero means that all rounds passed.
                        missed_in = -round;  // nothing was sent, so the timer must win
                        break;
                    }
                    // From here the other thread may send at any moment, before, during or after
                    // the start of the next wait.
                    go.store(round);
                    auto woken = race(receiver.changed(), 5s);
                    if (!co_await std::move(woken)) {
                        missed_in = round;
                        break;
                    }
                }
                go.store(kRounds);  // lets the sending thread finish after a failure
            },
            asio::detached);
        io.run();
        // The thread uses the sender and the counter of this scope, so it has to end before they
        // do.
        sending.join();
        EXPECT_EQ(missed_in, 0) << "positive: the round whose change was missed";
    }
}

TEST(Watch, ASendWithNoReceiverStillStoresTheValue) {
    asio::io_context io;
    auto [sender, receiver] = runtime::make_watch<bool>(io.get_executor(), false);
    { auto gone = std::move(receiver); }
    EXPECT_EQ(sender.receiver_count(), 0U);
    sender.send_replace(true);
    // The value is kept in the channel itself, so the sender can read it back and a receiver
    // subscribed later can borrow it.
    EXPECT_TRUE(sender.current());
    EXPECT_TRUE(sender.subscribe().borrow());
}

TEST(Broadcast, AReceiverThatFellBehindLearnsHowManyItMissed) {
    asio::io_context io;
    // Room for 16 values. Both receivers start before the first send, and neither reads while the
    // 20 values go out.
    auto [sender, first] = runtime::make_broadcast<int>(io.get_executor(), 16);
    auto late = sender.subscribe();
    for (int i = 0; i < 20; ++i) {
        // A send returns the number of receivers it reached, here first and late.
        EXPECT_EQ(sender.send(i), 2U);
    }
    auto result = late.try_receive();
    ASSERT_TRUE(result);
    ASSERT_TRUE(std::holds_alternative<runtime::BroadcastLagged>(*result));
    // Of the 20 values only the newest 16 are kept, so 0 to 3 are lost, which makes 4. The report
    // comes once, in place of a value, and reading then goes on at the oldest value kept, which is
    // 4.
    EXPECT_EQ(std::get<runtime::BroadcastLagged>(*result).missed, 4U);
    for (int i = 4; i < 20; ++i) {
        auto next = late.try_receive();
        // Index 0 is the alternative that holds a value. Another lag report at this point would
        // fail the check.
        ASSERT_TRUE(next && next->index() == 0);
        EXPECT_EQ(std::get<0>(*next), i);
    }
    EXPECT_FALSE(late.try_receive()) << "nothing new, still open";

    // A subscriber made later sees only later values; with nobody subscribed a send is dropped.
    { auto gone = std::move(first); }
    { auto gone = std::move(late); }
    EXPECT_EQ(sender.send(99), 0U);
    auto fresh = sender.subscribe();
    EXPECT_FALSE(fresh.try_receive());

    std::vector<std::string> got;
    asio::co_spawn(
        io,
        [&, fresh = std::move(fresh)]() mutable -> asio::awaitable<void> {
            for (;;) {
                // Suspends until a value or the end arrives. A lag report is not expected here,
                // and std::get<0> would throw on one.
                auto next = co_await fresh.receive();
                if (std::holds_alternative<runtime::BroadcastClosed>(next)) {
                    got.push_back("closed");
                    co_return;
                }
                got.push_back(std::to_string(std::get<0>(next)));
            }
        },
        asio::detached);
    drain(io);
    // The value is sent before the sender goes, and both happen before the receiver runs again, so
    // 7 has to come out ahead of the end.
    sender.send(7);
    { auto gone = std::move(sender); }
    drain(io);
    EXPECT_EQ(got, (std::vector<std::string>{"7", "closed"}));
}

TEST(AsyncMutex, ServesWaitersInArrivalOrderAndTryLockNeverJumpsTheQueue) {
    asio::io_context io;
    runtime::AsyncMutex<std::vector<int>> mutex;
    // Held by the test itself, so that all five coroutines have to queue.
    auto first = mutex.try_lock();
    ASSERT_TRUE(first);
    EXPECT_FALSE(mutex.try_lock()) << "held";
    for (int i = 0; i < 5; ++i) {
        asio::co_spawn(
            io,
            [&mutex, i]() -> asio::awaitable<void> {
                auto guard = co_await mutex.lock();
                guard->push_back(i);
                // Hold it across a suspension so the next waiter really waits.
                co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
            },
            asio::detached);
    }
    // Starts the coroutines in the order they were spawned, which fixes the queue as 0 to 4.
    drain(io);
    first.reset();
    // No handler has run since the release, so the first waiter has not resumed yet. The lock must
    // already be its own, or a newcomer could slip in ahead of the queue.
    EXPECT_FALSE(mutex.try_lock()) << "the first waiter was handed the lock on release";
    drain(io);
    auto last = mutex.try_lock();
    ASSERT_TRUE(last);
    // The first star opens the optional, the second reaches the vector that the guard protects.
    EXPECT_EQ(**last, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Semaphore, AnAbandonedWaiterPassesItsPermitOn) {
    asio::io_context io;
    runtime::Semaphore semaphore(1);
    // Takes the only permit, so both coroutines below have to wait for it.
    auto held = semaphore.try_acquire();
    ASSERT_TRUE(held);
    std::vector<std::string> events;
    asio::cancellation_signal cancel;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            try {
                auto permit = co_await semaphore.acquire();
                events.push_back("cancelled waiter got it");
            } catch (const boost::system::system_error&) {
                // A cancelled acquire() ends with an exception, so this caller never holds a
                // permit that it would have to give back.
                events.push_back("cancelled");
            }
        },
        asio::bind_cancellation_slot(cancel.slot(), asio::detached));
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            auto permit = co_await semaphore.acquire();
            events.push_back("second");
        },
        asio::detached);
    // Lets both waiters queue, with the one to be cancelled at the front.
    drain(io);
    // Terminal is the kind of cancellation that a coroutine started by co_spawn reacts to by
    // default.
    cancel.emit(asio::cancellation_type::terminal);
    drain(io);
    // The waiter at the front is gone by now, so the permit has to reach the second one and not
    // get stuck with the first.
    held->release();
    drain(io);
    EXPECT_EQ(events, (std::vector<std::string>{"cancelled", "second"}));
    // The second waiter's permit came back when its coroutine ended, so the count is 1 again.
    EXPECT_EQ(semaphore.available(), 1U) << "no permit lost";
}

TEST(SelectFair, AlwaysReadyChoicesAreServedAlike) {
    asio::io_context io;
    std::vector<int> wins(3, 0);
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            for (int round = 0; round < 600; ++round) {
                std::vector<asio::awaitable<int>> choices;
                for (int i = 0; i < 3; ++i) {
                    // The number is passed as a parameter, which is copied into the coroutine's
                    // frame. A capture would live in the temporary lambda, which is gone before
                    // the coroutine first runs.
                    choices.push_back([](int v) -> asio::awaitable<int> { co_return v; }(i));
                }
                auto [index, value] = co_await runtime::select_fair(std::move(choices));
                // Each choice returns its own position, so a mismatch would mean that the value of
                // one choice was reported with the index of another.
                EXPECT_EQ(static_cast<int>(index), value);
                ++wins[index];
            }
        },
        asio::detached);
    drain(io);
    // The bound of 100 is half of the even share of 200, which leaves ample room for chance.
    for (int i = 0; i < 3; ++i) {
        // An unfair choice gives one of them all 600; a fair one about 200 each.
        EXPECT_GT(wins[i], 100) << i;
    }
}

TEST(SelectFair, TheWinnerCancelsTheOthers) {
    asio::io_context io;
    bool slow_finished = false;
    // No choice has this index, so the check below also fails if the select never finishes.
    std::size_t winner = 99;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            std::vector<asio::awaitable<int>> choices;
            choices.push_back([&]() -> asio::awaitable<int> {
                asio::steady_timer timer(co_await asio::this_coro::executor, 1h);
                co_await timer.async_wait(asio::use_awaitable);
                slow_finished = true;
                co_return 1;
            }());
            choices.push_back([]() -> asio::awaitable<int> { co_return 2; }());
            winner = (co_await runtime::select_fair(std::move(choices))).first;
        },
        asio::detached);
    // drain() does not wait for timers, so a winner can be recorded only if the select ends
    // without the hour having passed.
    drain(io);
    EXPECT_EQ(winner, 1U);
    EXPECT_FALSE(slow_finished);
}

}  // namespace
