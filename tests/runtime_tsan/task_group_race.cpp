// A task group's spawn and stop called on two threads at once, round after round, under ThreadSanitizer (see
// CMakeLists.txt). Each accepted task must end by the join and neither call may throw; ThreadSanitizer fails
// the run itself when a cancellation signal is touched from two threads.
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include <boost/asio/awaitable.hpp>

#include "runtime/async.h"
#include "runtime/task_group.h"

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

constexpr int kRounds = 1000;
constexpr int kSpawns = 8;

asio::awaitable<void> wait_long() {
    co_await runtime::sleep_for(1h);
}

}  // namespace

int main() {
    std::atomic<int> escaped{0};
    runtime::Runtime rt(
        runtime::RuntimeOptions{.io_threads = 2, .on_task_error = [&](std::exception_ptr) { ++escaped; }});
    std::unique_ptr<runtime::TaskGroup> tasks;
    std::atomic<bool> quit{false};
    std::atomic<int> accepted{0};
    std::atomic<int> threw{0};
    // The spawner, the stopper and this thread, which makes each round's group and judges it.
    std::barrier<> go(3);
    std::barrier<> done(3);
    auto spawn = [&] {
        for (int i = 0; i < kSpawns; ++i) {
            if (tasks->spawn(wait_long())) {
                ++accepted;
            }
        }
    };
    auto stop = [&] { tasks->stop(); };
    auto race = [&](auto act) {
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
    };
    std::thread spawner([&] { race(spawn); });
    std::thread stopper([&] { race(stop); });

    int stuck = 0;
    int round = 0;
    for (; round < kRounds && stuck == 0 && threw == 0 && escaped == 0; ++round) {
        tasks = std::make_unique<runtime::TaskGroup>(rt);
        go.arrive_and_wait();
        done.arrive_and_wait();
        if (!tasks->join(std::chrono::steady_clock::now() + 5s)) {
            stuck = static_cast<int>(tasks->running());
        }
    }
    quit = true;
    go.arrive_and_wait();
    spawner.join();
    stopper.join();
    if (stuck != 0 || threw != 0 || escaped != 0) {
        std::fprintf(stderr, "round %d: %d tasks never ended, %d calls threw, %d errors escaped\n", round,
                     stuck, threw.load(), escaped.load());
        return 1;
    }
    std::printf("ok: %d rounds, %d spawns accepted before the stop\n", round, accepted.load());
    return 0;
}
