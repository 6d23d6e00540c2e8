#pragma once
// The process's async runtime: one io_context run by a few worker threads for everything that waits
// (sockets, timers, channels, coroutines), and a separate bounded pool for work that blocks a thread (file
// scans, image decoding). The composition root creates one Runtime and passes references to it; nothing
// reaches it through a global.

#include <concepts>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace runtime {

namespace asio = boost::asio;

// Threads of the blocking pool. Scans and image work are bound by one disk and a few cores, so more threads
// would only queue on those; the bound also keeps a burst of jobs from starving the io threads.
inline constexpr std::size_t kBlockingPoolLimit = 4;

namespace detail {

// A blocking job that takes a stop token gets one; any other job is called as it is.
template <class Job>
decltype(auto) call_job(Job& job, const std::stop_token& stop) {
    if constexpr (std::invocable<Job&, std::stop_token>) {
        return job(stop);
    } else {
        return job();
    }
}

template <class Job>
using JobResult = decltype(call_job(std::declval<Job&>(), std::declval<const std::stop_token&>()));

}  // namespace detail

struct RuntimeOptions {
    // Worker threads of the io_context; 0 means the hardware thread count. Never fewer than 2, so one task
    // that blocks briefly cannot stall every other.
    std::size_t io_threads = 0;
    std::size_t blocking_threads = kBlockingPoolLimit;
    // Receives every exception that escapes a spawned task or a handler. Called on a worker thread, possibly
    // from several at once; must not block. Unset: such exceptions are dropped.
    std::function<void(std::exception_ptr)> on_task_error = {};
};

class Runtime {
  public:
    using Executor = asio::io_context::executor_type;

    // Starts the worker threads and the blocking pool.
    explicit Runtime(RuntimeOptions options = {});
    // Stops and joins; see stop() and join().
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    [[nodiscard]] Executor executor() noexcept { return io_.get_executor(); }
    [[nodiscard]] std::size_t io_thread_count() const noexcept { return threads_.size(); }

    // Runs `job` on the blocking pool and resumes the awaiting coroutine on its own executor with the result.
    // An exception thrown by `job` is rethrown in the awaiting coroutine. A job that is running cannot be
    // taken back, so the coroutine waits for it even when cancelled; a job that can give up early takes a
    // std::stop_token, whose stop a terminal cancellation of the coroutine requests. What a stop ends is
    // the job's to decide, and the coroutine resumes with what it returns.
    template <class Job, class Result = detail::JobResult<Job>>
    asio::awaitable<Result> run_blocking(Job job);

    // Ends all work: the worker threads return after the handler they are running, handlers not yet run
    // (pending timers, queued tasks, work spawned later) never run. Safe from any thread, also from a task.
    void stop() noexcept;
    // Waits for the worker threads and the blocking pool to finish (a blocking job already running is waited
    // for), then destroys the tasks and handlers that will never run: a suspended coroutine lets go of what
    // it holds (a lock, a socket, a reference's last use) here, while the objects it refers to still exist,
    // rather than when the runtime itself goes. Must not be called from one of the runtime's own threads.
    void join();

  private:
    // Tasks start only through an owner, which reports what escapes them here.
    friend class TaskGroup;

    // An execution context whose unrun work can be destroyed before the context itself.
    template <class Context>
    struct Closable : Context {
        using asio::execution_context::shutdown;
        using Context::Context;
    };

    void work() noexcept;
    void report(std::exception_ptr error) noexcept;

    std::function<void(std::exception_ptr)> on_task_error_;
    // The io_context outlives the pool: jobs queued on the pool hold handlers that belong to it.
    Closable<asio::io_context> io_;
    asio::executor_work_guard<Executor> keep_running_;
    Closable<asio::thread_pool> blocking_;
    std::vector<std::thread> threads_;
};

namespace detail {

// Completes a run_blocking call: runs the job on the pool, then hands the outcome to the awaiting
// coroutine's executor. The work guard keeps that executor's context alive while the job runs. A job that
// takes a stop token has its stop requested through the awaiting operation's cancellation slot, which is
// emitted on, and cleared by the completion on, the coroutine's executor, so the two never overlap.
struct InitiateBlocking {
    asio::thread_pool::executor_type pool;

    template <class Handler, class Job>
    void operator()(Handler&& handler, Job&& job) const {
        auto home =
            asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
        std::stop_source stop;
        auto slot = asio::get_associated_cancellation_slot(handler);
        if constexpr (std::invocable<std::decay_t<Job>&, std::stop_token>) {
            if (slot.is_connected()) {
                slot.assign([stop](asio::cancellation_type type) mutable {
                    if ((type & asio::cancellation_type::terminal) != asio::cancellation_type::none) {
                        stop.request_stop();
                    }
                });
            }
        }
        // The job is over: the caller's later cancellations are no longer its concern.
        auto finished = [handler = std::forward<Handler>(handler), slot](auto... outcome) mutable {
            if (slot.is_connected()) {
                slot.clear();
            }
            std::move(handler)(std::move(outcome)...);
        };
        asio::post(pool, [handler = std::move(finished), job = std::forward<Job>(job), home = std::move(home),
                          token = stop.get_token()]() mutable {
            using Result = JobResult<std::decay_t<Job>>;
            std::exception_ptr error;
            if constexpr (std::is_void_v<Result>) {
                try {
                    call_job(job, token);
                } catch (...) {
                    error = std::current_exception();
                }
                asio::post(home,
                           [handler = std::move(handler), error]() mutable { std::move(handler)(error); });
            } else {
                std::optional<Result> value;
                try {
                    value.emplace(call_job(job, token));
                } catch (...) {
                    error = std::current_exception();
                }
                asio::post(home, [handler = std::move(handler), error, value = std::move(value)]() mutable {
                    std::move(handler)(error, std::move(value));
                });
            }
        });
    }
};

}  // namespace detail

template <class Job, class Result>
asio::awaitable<Result> Runtime::run_blocking(Job job) {
    // The result travels as an optional so that types without a default constructor work too.
    if constexpr (std::is_void_v<Result>) {
        co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr)>(
            detail::InitiateBlocking{blocking_.get_executor()}, asio::use_awaitable, std::move(job));
    } else {
        auto value = co_await asio::async_initiate<const asio::use_awaitable_t<>&,
                                                   void(std::exception_ptr, std::optional<Result>)>(
            detail::InitiateBlocking{blocking_.get_executor()}, asio::use_awaitable, std::move(job));
        co_return std::move(*value);
    }
}

// For a blocking job that takes a stop token: `result` as it is, unless it failed after the stop was
// requested. That failure is the stop's doing (a child killed, a wait given up), so the job throws
// operation_aborted instead and its caller ends as any cancelled wait does, with nothing to report.
template <class Result>
Result unless_stopped(Result result, const std::stop_token& stop) {
    if (!result && stop.stop_requested()) {
        throw boost::system::system_error(asio::error::operation_aborted);
    }
    return result;
}

// Suspends the calling coroutine for `duration`. Throws boost::system::system_error when the wait is
// cancelled.
asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration);

}  // namespace runtime
