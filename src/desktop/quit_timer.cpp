#include "desktop/quit_timer.h"

#include <condition_variable>
#include <mutex>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "runtime/async/async.h"
#include "runtime/command/app_handle.h"

namespace desktop {

// The timer is only touched on the strand; arm() and stop() decide under the mutex and then post there.
struct QuitTimer::Countdown {
    Countdown(runtime::Runtime& runtime, runtime::AppHandle& handle, std::chrono::milliseconds wait)
        : strand(boost::asio::make_strand(runtime.executor())), timer(strand), app(handle), delay(wait) {}

    void begin(const std::shared_ptr<Countdown>& self) {
        timer.expires_after(delay);
        timer.async_wait([self](const boost::system::error_code& error) { self->end(!error); });
    }

    void end(bool expired) {
        bool exit = false;
        {
            std::lock_guard lock(mutex);
            // A stop that raced the expiry still wins: the exit already under way owns the ending.
            exit = expired && !stopped;
        }
        if (exit) {
            app.request_exit(0);
        }
        {
            std::lock_guard lock(mutex);
            armed = false;
        }
        ended.notify_all();
    }

    boost::asio::strand<runtime::Runtime::Executor> strand;
    boost::asio::steady_timer timer;
    runtime::AppHandle& app;
    const std::chrono::milliseconds delay;

    std::mutex mutex;  // guards armed and stopped
    std::condition_variable ended;
    bool armed = false;
    bool stopped = false;
};

QuitTimer::QuitTimer(runtime::Runtime& runtime, runtime::AppHandle& app, std::chrono::milliseconds delay)
    : countdown_(std::make_shared<Countdown>(runtime, app, delay)) {}

QuitTimer::~QuitTimer() {
    try {
        stop();
    } catch (...) {
        // Only a failing mutex or allocation gets here. `stopped` is set before the cancel is posted, so a
        // countdown still running ends without asking for an exit.
    }
}

void QuitTimer::arm() {
    {
        std::lock_guard lock(countdown_->mutex);
        if (countdown_->stopped || countdown_->armed) {
            return;
        }
        countdown_->armed = true;
    }
    boost::asio::post(countdown_->strand, [countdown = countdown_] { countdown->begin(countdown); });
}

void QuitTimer::stop() {
    {
        std::lock_guard lock(countdown_->mutex);
        if (countdown_->stopped) {
            return;
        }
        countdown_->stopped = true;
    }
    boost::asio::post(countdown_->strand, [countdown = countdown_] { countdown->timer.cancel(); });
}

bool QuitTimer::join(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(countdown_->mutex);
    return countdown_->ended.wait_until(lock, deadline, [this] { return !countdown_->armed; });
}

}  // namespace desktop
