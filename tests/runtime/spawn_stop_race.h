#pragma once
// A task group's spawn and stop called on two threads at once, round after round: the spawn either is
// refused or its task ends by the join, and neither call throws. Shared by the task group's test and its
// ThreadSanitizer run, which also fails when a cancellation signal is touched from two threads.

#include <atomic>
#include <barrier>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

#include <boost/asio/awaitable.hpp>

#include "runtime/async/async.h"
#include "runtime/async/task_group.h"

namespace test_support {

struct SpawnStopRace {
    int rounds = 0;    // rounds run; the race stops at the first round that goes wrong
    int accepted = 0;  // spawns that came before their round's stop
    int stuck = 0;     // tasks still running when the join's bound passed
    int threw = 0;     // spawn() or stop() calls that threw
    int escaped = 0;   // errors that reached the runtime's handler
};

// `spawns` spawns of a task that waits an hour race one stop, each round on a fresh group, for `rounds`
// rounds; each round's join waits at most `join_bound` (a lost end shows as a stuck task, one that ends
// shows at once). Past `budget` the race ends after the round it is in, once it has run `floor` rounds: on a
// loaded machine a round takes many times longer, and the race's time must stay far from its test's bound.
inline SpawnStopRace race_spawns_against_a_stop(
    int rounds, int spawns, std::chrono::seconds join_bound,
    std::chrono::steady_clock::duration budget = std::chrono::steady_clock::duration::max(), int floor = 0) {
    using namespace std::chrono_literals;
    std::atomic<int> escaped{0};
    runtime::Runtime rt(
        runtime::RuntimeOptions{.io_threads = 2, .on_task_error = [&](std::exception_ptr) { ++escaped; }});
    std::unique_ptr<runtime::TaskGroup> tasks;
    std::atomic<bool> quit{false};
    std::atomic<int> accepted{0};
    std::atomic<int> threw{0};
    // Three parties: the spawner, the stopper and this thread, which makes each round's group and judges it.
    std::barrier<> go(3);
    std::barrier<> done(3);
    auto race = [&](auto act) {
        return std::jthread([&, act] {
            for (;;) {
                go.arrive_and_wait();
                if (quit) {
                    return;
                }
                try {
                    act();
                } catch (...) {
                    ++threw;
                }
                done.arrive_and_wait();
            }
        });
    };
    auto spawner = race([&] {
        for (int i = 0; i < spawns; ++i) {
            if (tasks->spawn([]() -> boost::asio::awaitable<void> { co_await runtime::sleep_for(1h); })) {
                ++accepted;
            }
        }
    });
    auto stopper = race([&] { tasks->stop(); });

    SpawnStopRace outcome;
    const auto started = std::chrono::steady_clock::now();
    const auto in_budget = [&] {
        return outcome.rounds < floor || std::chrono::steady_clock::now() - started < budget;
    };
    for (; outcome.rounds < rounds && in_budget() && outcome.stuck == 0 && threw == 0 && escaped == 0;
         ++outcome.rounds) {
        tasks = std::make_unique<runtime::TaskGroup>(rt);
        go.arrive_and_wait();
        done.arrive_and_wait();
        if (!tasks->join(std::chrono::steady_clock::now() + join_bound)) {
            outcome.stuck = static_cast<int>(tasks->running());
        }
    }
    quit = true;
    go.arrive_and_wait();
    spawner.join();
    stopper.join();
    outcome.accepted = accepted;
    outcome.threw = threw;
    outcome.escaped = escaped;
    return outcome;
}

}  // namespace test_support
