#include "runtime/async/periodic.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "runtime/async/async.h"

namespace runtime {

// The coroutine and stop() meet on the strand: the timer and the cancellation signal are only touched there.
// `stopping` is set before the cancel is posted, so a wait that starts after the cancel ran still sees it.
// The coroutine's start and the cancel are both posted under `mutex`, so the start always comes first: the
// coroutine has reached its first wait (its slot bound) before any cancellation meets it.
struct Periodic::Loop {
    Loop(Runtime& runtime, Schedule times, Body run_body)
        : strand(asio::make_strand(runtime.executor())),
          timer(strand),
          schedule(times),
          body(std::move(run_body)) {}

    // False when the loop is to end instead: stopped before or during the wait.
    asio::awaitable<bool> wait(std::chrono::steady_clock::duration duration) {
        if (stopping.load()) {
            co_return false;
        }
        timer.expires_after(duration);
        const auto [error] = co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
        co_return !error && !stopping.load();
    }

    // The loop itself; `loop` keeps everything it touches alive until it ends.
    static asio::awaitable<void> run(std::shared_ptr<Loop> loop) {
        const auto first_delay = loop->schedule.first_delay;
        if (first_delay > std::chrono::steady_clock::duration::zero() && !co_await loop->wait(first_delay)) {
            co_return;
        }
        while (!loop->stopping.load()) {
            co_await loop->body();
            if (!co_await loop->wait(loop->schedule.period)) {
                break;
            }
        }
    }

    void finish() {
        {
            std::lock_guard lock(mutex);
            running = false;
        }
        ended.notify_all();
    }

    asio::strand<Runtime::Executor> strand;
    asio::steady_timer timer;
    // Bound to the coroutine: its emit interrupts the wait or the run in progress.
    asio::cancellation_signal signal;
    const Schedule schedule;
    const Body body;
    std::atomic<bool> stopping{false};

    std::mutex mutex;  // guards started and running, and orders the start's post before the cancel's
    std::condition_variable ended;
    bool started = false;
    bool running = false;
};

Periodic::Periodic(std::string name, Runtime& runtime, Schedule schedule, Body body)
    : name_(std::move(name)), loop_(std::make_shared<Loop>(runtime, schedule, std::move(body))) {}

Periodic::~Periodic() {
    try {
        stop();
    } catch (...) {
        // Only a failing allocation of the posted cancel gets here. `stopping` is already set, so the loop
        // still ends when its wait does.
    }
}

void Periodic::start() {
    std::lock_guard lock(loop_->mutex);
    if (loop_->started || loop_->stopping.load()) {
        return;
    }
    loop_->started = true;
    loop_->running = true;
    // Spawned from within the strand, the coroutine runs at once up to its first wait.
    asio::post(loop_->strand, [loop = loop_] {
        asio::co_spawn(loop->strand, Loop::run(loop),
                       asio::bind_cancellation_slot(loop->signal.slot(),
                                                    [loop](const std::exception_ptr&) { loop->finish(); }));
    });
}

void Periodic::stop() {
    std::lock_guard lock(loop_->mutex);
    if (loop_->stopping.exchange(true) || !loop_->started) {
        return;
    }
    // The loop's end (finish) runs on the strand too: a loop that ended meanwhile is not signalled, so no
    // cancellation reaches the handlers its last waits left in the slot.
    asio::post(loop_->strand, [loop = loop_] {
        loop->timer.cancel();
        {
            std::lock_guard running(loop->mutex);
            if (!loop->running) {
                return;
            }
        }
        loop->signal.emit(asio::cancellation_type::terminal);
    });
}

bool Periodic::join(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(loop_->mutex);
    return loop_->ended.wait_until(lock, deadline, [this] { return !loop_->running; });
}

}  // namespace runtime
