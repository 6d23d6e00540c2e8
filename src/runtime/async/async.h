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
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace runtime {

namespace asio = boost::asio;

// Threads of the blocking pool. Scans and image work are bound by one disk and a few cores, so more threads
// would only queue on those; the bound also keeps a burst of jobs from starving the io threads.
inline constexpr std::size_t kBlockingPoolLimit = 4;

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
    // An exception thrown by `job` is rethrown in the awaiting coroutine.
    template <class Job, class Result = std::invoke_result_t<Job&>>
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
// coroutine's executor. The work guard keeps that executor's context alive while the job runs.
struct InitiateBlocking {
    asio::thread_pool::executor_type pool;

    template <class Handler, class Job>
    void operator()(Handler&& handler, Job&& job) const {
        auto home =
            asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
        asio::post(pool, [handler = std::forward<Handler>(handler), job = std::forward<Job>(job),
                          home = std::move(home)]() mutable {
            using Result = std::invoke_result_t<std::decay_t<Job>&>;
            std::exception_ptr error;
            if constexpr (std::is_void_v<Result>) {
                try {
                    job();
                } catch (...) {
                    error = std::current_exception();
                }
                asio::post(home,
                           [handler = std::move(handler), error]() mutable { std::move(handler)(error); });
            } else {
                std::optional<Result> value;
                try {
                    value.emplace(job());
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

// Suspends the calling coroutine for `duration`. Throws boost::system::system_error when the wait is
// cancelled.
asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration);

}  // namespace runtime
