#pragma once
// The process's async runtime: one io_context run by a few worker threads for everything that waits
// (sockets, timers, channels, coroutines), and a separate bounded pool for work that blocks a thread, in two
// lanes: short jobs (image decoding, copies, child processes) and library scans. The composition root creates
// one Runtime and passes references to it; nothing reaches it through a global.

#include <atomic>
#include <chrono>
#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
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
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace runtime {

namespace asio = boost::asio;

// Threads of the blocking pool's short-job lane: decodes, copies, the key store's tool and openers (the last
// two end on their stop). They are bound by one disk and a few cores, so more threads would only queue on
// those; the bound also keeps a burst of jobs from starving the io threads.
inline constexpr std::size_t kBlockingPoolLimit = 4;
// Threads of the blocking pool's scan lane: reads of the folders that game libraries live in (Steam's,
// Battle.net's), which a mount that stopped answering can hold in the kernel for good. A lane of their own,
// so that stuck scans never take a thread from the short jobs, and below the short lane's size: two stuck
// libraries at most hold two threads, whatever comes after them waits in the lane's queue.
inline constexpr std::size_t kScanLaneLimit = 2;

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
    std::size_t scan_threads = kScanLaneLimit;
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

    // Runs `job` on the blocking pool's short-job lane and resumes the awaiting coroutine on its own executor
    // with the result. An exception thrown by `job` is rethrown in the awaiting coroutine. A terminal
    // cancellation of the coroutine drops a job that has not started yet: it never runs and the coroutine
    // ends at once with operation_aborted. A job that is running cannot be taken back, so the coroutine
    // waits for it even when cancelled; a job that can give up early takes a std::stop_token, whose stop
    // the cancellation requests. What a stop ends is the job's to decide, and the coroutine resumes with
    // what it returns.
    template <class Job, class Result = detail::JobResult<Job>>
    asio::awaitable<Result> run_blocking(Job job);
    // As run_blocking, on the scan lane, for a read of a library's folders that may never return. The
    // coroutine is not held by a running scan either: a terminal cancellation ends it at once with
    // operation_aborted, and the job runs on to its end unseen. So a scan must own all it uses (captures by
    // value, nothing of its caller's by reference).
    template <class Job, class Result = detail::JobResult<Job>>
    asio::awaitable<Result> run_scan(Job job);

    // Its end comes in three steps, each after the one before, so that no thread touches a context while
    // it shuts down and no handler outlives what it refers to: stop() and join() end the runtime's own
    // threads; the owner then stops and joins every other thread that completes onto this context or
    // touches its handlers' objects (an HTTP client's, a test's io thread, a component's); shutdown() then
    // destroys what will never run, while everything it refers to still exists. The destructor takes the
    // steps that were not taken.

    // Ends all work: the worker threads return after the handler they are running, handlers not yet run
    // (pending timers, queued tasks, work spawned later) never run. Safe from any thread, also from a task.
    void stop() noexcept;
    // Waits for the worker threads and the blocking pool to finish (a blocking job already running is waited
    // for). What never ran stays queued until shutdown(). Must not be called from one of the runtime's own
    // threads.
    void join();
    // The same, waiting for the blocking pool only until `deadline` (the worker threads end after their
    // handler). False when a job still runs then (a scan stuck in the kernel): nothing is joined, and the
    // runtime must neither shut down nor be destroyed; the process ends without it (see the shell's exit).
    [[nodiscard]] bool join(std::chrono::steady_clock::time_point deadline);
    // Destroys the tasks, handlers and queued jobs that will never run: a suspended coroutine lets go of what
    // it holds (a lock, a socket, a reference's last use) here rather than when the runtime itself goes.
    // Only after join(), once every other thread that reaches the context has been joined too; throws
    // std::logic_error before join(). Each call destroys what was posted since the one before, so an owner
    // repeats it after another context's shutdown has let go of tasks that waited there.
    void shutdown();

  private:
    // Tasks start only through an owner, which reports what escapes them here.
    friend class TaskGroup;

    // An execution context whose unrun work can be destroyed before the context itself.
    template <class Context>
    struct Closable : Context {
        using asio::execution_context::shutdown;
        using Context::Context;
    };

    // A lane of the blocking pool: a context run by threads of its own, each of which says when it has left.
    struct Lane {
        explicit Lane(std::size_t count) : context(static_cast<int>(count)), size(count) {}
        Closable<asio::io_context> context;
        asio::executor_work_guard<Executor> keep_running{context.get_executor()};
        std::size_t size;
        std::vector<std::thread> threads;
    };

    void start_lane(Lane& lane);
    void work(asio::io_context& context) noexcept;
    void report(std::exception_ptr error) noexcept;
    [[nodiscard]] bool own_thread() const;

    std::function<void(std::exception_ptr)> on_task_error_;
    // The io_context outlives the lanes: jobs queued on a lane hold handlers that belong to it.
    Closable<asio::io_context> io_;
    asio::executor_work_guard<Executor> keep_running_;
    Lane short_jobs_;
    Lane scans_;
    std::vector<std::thread> threads_;
    // Guards lane_threads_running_, which the lanes' threads count down as they leave.
    std::mutex lanes_mutex_;
    std::condition_variable lanes_left_;
    std::size_t lane_threads_running_ = 0;
    // Set by the owner's thread in join().
    bool joined_ = false;
};

namespace detail {

// How far a blocking job got. The phase moves on by compare-and-swap, so exactly one side completes the
// caller: the job when it moves running to finished, the caller's stop when it moves queued (or, for a scan,
// running) to dropped.
enum class JobPhase : unsigned char { queued, running, finished, dropped };

// What a lane and the awaiting operation share about one job: its phase, its stop and the caller's
// handler until one of them completes it.
template <class Result, class Handler, class Home, class Slot>
struct BlockingCall {
    BlockingCall(Handler caller, Home caller_home, Slot caller_slot)
        : handler(std::move(caller)), home(std::move(caller_home)), slot(caller_slot) {}

    // Hands the outcome to the caller on its executor: once, by the side that ended the phase.
    template <class... Outcome>
    static void complete(const std::shared_ptr<BlockingCall>& call, Outcome... outcome) {
        asio::post(call->home, [call, ... outcome = std::move(outcome)]() mutable {
            // The job is over: the caller's later cancellations are no longer its concern.
            if (call->slot.is_connected()) {
                call->slot.clear();
            }
            auto caller = std::move(*call->handler);
            call->handler.reset();
            std::move(caller)(std::move(outcome)...);
        });
    }
    static void complete_aborted(const std::shared_ptr<BlockingCall>& call) {
        auto aborted = std::make_exception_ptr(boost::system::system_error(asio::error::operation_aborted));
        if constexpr (std::is_void_v<Result>) {
            complete(call, std::move(aborted));
        } else {
            complete(call, std::move(aborted), std::optional<Result>());
        }
    }

    std::atomic<JobPhase> phase{JobPhase::queued};
    std::stop_source stop;
    std::optional<Handler> handler;
    // Tracked work, so the executor's context stays alive while the job runs.
    Home home;
    Slot slot;
};

// Completes a run_blocking or run_scan call: queues the job on its lane, then hands the outcome to the
// awaiting coroutine's executor. The caller's terminal cancellation, emitted on that same executor, drops a
// queued job, stops a running one that takes a token and gives up on a running scan. The lane holds the
// shared state while the job is queued or runs; the cancellation handler only refers to it, so a job whose
// lane goes away takes its caller with it.
struct InitiateBlocking {
    asio::io_context::executor_type lane;
    bool abandon_running = false;

    template <class Handler, class Job>
    void operator()(Handler&& handler, Job&& job) const {
        using Result = JobResult<std::decay_t<Job>>;
        auto home =
            asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
        auto slot = asio::get_associated_cancellation_slot(handler);
        using Call = BlockingCall<Result, std::decay_t<Handler>, decltype(home), decltype(slot)>;
        auto call = std::make_shared<Call>(std::forward<Handler>(handler), std::move(home), slot);
        if (slot.is_connected()) {
            slot.assign([weak = std::weak_ptr<Call>(call),
                         abandon = abandon_running](asio::cancellation_type type) {
                const auto shared = weak.lock();
                if (!shared || (type & asio::cancellation_type::terminal) == asio::cancellation_type::none) {
                    return;
                }
                auto phase = JobPhase::queued;
                if (shared->phase.compare_exchange_strong(phase, JobPhase::dropped)) {
                    Call::complete_aborted(shared);
                    return;
                }
                if (phase != JobPhase::running) {
                    return;
                }
                shared->stop.request_stop();
                if (abandon && shared->phase.compare_exchange_strong(phase, JobPhase::dropped)) {
                    Call::complete_aborted(shared);
                }
            });
        }
        asio::post(lane, [call = std::move(call), job = std::forward<Job>(job)]() mutable {
            auto phase = JobPhase::queued;
            if (!call->phase.compare_exchange_strong(phase, JobPhase::running)) {
                return;  // dropped while it waited
            }
            std::exception_ptr error;
            if constexpr (std::is_void_v<Result>) {
                try {
                    call_job(job, call->stop.get_token());
                } catch (...) {
                    error = std::current_exception();
                }
                phase = JobPhase::running;
                if (call->phase.compare_exchange_strong(phase, JobPhase::finished)) {
                    Call::complete(call, error);
                }
            } else {
                std::optional<Result> value;
                try {
                    value.emplace(call_job(job, call->stop.get_token()));
                } catch (...) {
                    error = std::current_exception();
                }
                phase = JobPhase::running;
                if (call->phase.compare_exchange_strong(phase, JobPhase::finished)) {
                    Call::complete(call, error, std::move(value));
                }
            }
            // Otherwise the caller gave up on this scan and the outcome goes unseen.
        });
    }
};

// The awaitable of a run_blocking or run_scan call. The result travels as an optional so that types without
// a default constructor work too.
template <class Result, class Job>
asio::awaitable<Result> run_on_lane(InitiateBlocking initiate, Job job) {
    if constexpr (std::is_void_v<Result>) {
        co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr)>(
            initiate, asio::use_awaitable, std::move(job));
    } else {
        auto value = co_await asio::async_initiate<const asio::use_awaitable_t<>&,
                                                   void(std::exception_ptr, std::optional<Result>)>(
            initiate, asio::use_awaitable, std::move(job));
        co_return std::move(*value);
    }
}

}  // namespace detail

template <class Job, class Result>
asio::awaitable<Result> Runtime::run_blocking(Job job) {
    return detail::run_on_lane<Result>(detail::InitiateBlocking{short_jobs_.context.get_executor(), false},
                                       std::move(job));
}

template <class Job, class Result>
asio::awaitable<Result> Runtime::run_scan(Job job) {
    return detail::run_on_lane<Result>(detail::InitiateBlocking{scans_.context.get_executor(), true},
                                       std::move(job));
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
