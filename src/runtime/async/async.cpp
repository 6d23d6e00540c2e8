#include "runtime/async/async.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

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
      blocking_(std::max<std::size_t>(options.blocking_threads, 1)) {
    const std::size_t count = worker_count(options.io_threads);
    threads_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        threads_.emplace_back([this] { work(); });
    }
}

Runtime::~Runtime() {
    stop();
    try {
        join();
    } catch (const std::exception& error) {
        // A worker destroying its own runtime, or a failed join: threads left running would outlive what
        // they use, so the process ends, as it would for any std::thread destroyed unjoined.
        std::fprintf(stderr, "runtime: %s\n", error.what());
        std::terminate();
    }
}

void Runtime::stop() noexcept {
    keep_running_.reset();
    io_.stop();
    blocking_.stop();
}

void Runtime::join() {
    const auto self = std::this_thread::get_id();
    if (std::ranges::any_of(threads_, [self](const std::thread& t) { return t.get_id() == self; })) {
        throw std::logic_error("runtime joined from one of its own worker threads");
    }
    for (auto& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    blocking_.join();
    // The pool's queued jobs hold handlers of the io_context, so they go first.
    blocking_.shutdown();
    io_.shutdown();
}

void Runtime::work() noexcept {
    platform::blocking::forbid_on_this_thread();
    // An exception thrown by a handler unwinds out of run(); the thread reports it and goes back to work, so
    // one faulty handler never takes a worker (or the process) down.
    for (;;) {
        try {
            io_.run();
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
