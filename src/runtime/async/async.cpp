#include "runtime/async/async.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

#include <boost/asio/steady_timer.hpp>

#include "platform/blocking.h"

namespace runtime {

namespace {

std::size_t worker_count(std::size_t requested) {
    const std::size_t wanted = requested != 0 ? requested : std::thread::hardware_concurrency();
    return std::max<std::size_t>(wanted, 2);
}

}  // namespace

Runtime::Runtime(RuntimeOptions options)
    : on_task_error_(std::move(options.on_task_error)),
      io_(static_cast<int>(worker_count(options.io_threads))),
      keep_running_(io_.get_executor()),
      short_jobs_(std::max<std::size_t>(options.blocking_threads, 1)),
      scans_(std::max<std::size_t>(options.scan_threads, 1)) {
    const std::size_t count = worker_count(options.io_threads);
    threads_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        threads_.emplace_back([this] {
            platform::blocking::forbid_on_this_thread();
            work(io_);
        });
    }
    start_lane(short_jobs_);
    start_lane(scans_);
}

Runtime::~Runtime() {
    stop();
    try {
        join();
        shutdown();
    } catch (const std::exception& error) {
        // A worker destroying its own runtime, or a failed join: threads left running would outlive what
        // they use, so the process ends, as it would for any std::thread destroyed unjoined.
        std::fprintf(stderr, "runtime: %s\n", error.what());
        std::terminate();
    }
}

void Runtime::start_lane(Lane& lane) {
    lane.threads.reserve(lane.size);
    for (std::size_t i = 0; i < lane.size; ++i) {
        {
            const std::lock_guard lock(lanes_mutex_);
            ++lane_threads_running_;
        }
        lane.threads.emplace_back([this, &lane] {
            work(lane.context);
            const std::lock_guard lock(lanes_mutex_);
            --lane_threads_running_;
            lanes_left_.notify_all();
        });
    }
}

void Runtime::stop() noexcept {
    keep_running_.reset();
    io_.stop();
    for (Lane* lane : {&short_jobs_, &scans_}) {
        lane->keep_running.reset();
        lane->context.stop();
    }
}

bool Runtime::own_thread() const {
    const auto self = std::this_thread::get_id();
    const auto is_self = [self](const std::thread& t) { return t.get_id() == self; };
    return std::ranges::any_of(threads_, is_self) || std::ranges::any_of(short_jobs_.threads, is_self) ||
           std::ranges::any_of(scans_.threads, is_self);
}

void Runtime::join() {
    [[maybe_unused]] const bool joined = join(std::chrono::steady_clock::time_point::max());
}

bool Runtime::join(std::chrono::steady_clock::time_point deadline) {
    if (own_thread()) {
        throw std::logic_error("runtime joined from one of its own threads");
    }
    for (auto& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    {
        std::unique_lock lock(lanes_mutex_);
        const auto left = [this] { return lane_threads_running_ == 0; };
        if (deadline == std::chrono::steady_clock::time_point::max()) {
            lanes_left_.wait(lock, left);
        } else if (!lanes_left_.wait_until(lock, deadline, left)) {
            return false;
        }
    }
    for (Lane* lane : {&short_jobs_, &scans_}) {
        for (auto& thread : lane->threads) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }
    joined_ = true;
    return true;
}

void Runtime::shutdown() {
    if (!joined_) {
        throw std::logic_error("runtime shut down before its threads were joined");
    }
    // The lanes' queued jobs hold handlers of the io_context, so they go first. Repeated, it destroys what
    // was posted since: a task of this runtime that another context's shutdown let go of posts its unwinding
    // here.
    short_jobs_.context.shutdown();
    scans_.context.shutdown();
    io_.shutdown();
}

void Runtime::work(asio::io_context& context) noexcept {
    // An exception thrown by a handler unwinds out of run(); the thread reports it and goes back to work, so
    // one faulty handler never takes a worker (or the process) down.
    for (;;) {
        try {
            context.run();
            return;
        } catch (...) {
            report(std::current_exception());
        }
    }
}

void Runtime::report(std::exception_ptr error) noexcept {
    if (!on_task_error_) {
        return;
    }
    try {
        on_task_error_(std::move(error));
    } catch (...) {
        // The handler is the last stop for errors; one that fails itself has nowhere left to go.
    }
}

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) {
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace runtime
