#include "runtime/async/task_group.h"

#include <exception>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include "runtime/async/async.h"

namespace runtime {

namespace asio = boost::asio;

namespace {

// The end a stopped task meets at its next wait: the cancellation, not a fault.
bool aborted(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const boost::system::system_error& thrown) {
        return thrown.code() == asio::error::operation_aborted;
    } catch (...) {
        return false;
    }
}

}  // namespace

TaskGroup::TaskGroup(Runtime& runtime, std::string name)
    : TaskGroup(
          runtime.executor(), [&runtime](std::exception_ptr error) { runtime.report(std::move(error)); },
          std::move(name)) {}

TaskGroup::TaskGroup(asio::any_io_executor executor, Reporter report, std::string name)
    : executor_(std::move(executor)), name_(std::move(name)), shared_(std::make_shared<Shared>()) {
    shared_->report = std::move(report);
}

TaskGroup::~TaskGroup() {  // NOLINT(bugprone-exception-escape): see the declaration
    stop();
}

bool TaskGroup::spawn(asio::awaitable<void> task) {
    return spawn(asio::make_strand(executor_), std::move(task));
}

bool TaskGroup::spawn(const Strand& strand, asio::awaitable<void> task) {
    auto signal = std::make_shared<asio::cancellation_signal>();
    std::lock_guard registering(shared_->mutex);
    if (shared_->stopped) {
        return false;
    }
    const std::uint64_t id = shared_->next_id++;
    // The handler keeps the signal alive for as long as the coroutine may reach its slot.
    // The task counts as running until its error is reported, so a join never returns before the report.
    auto ended = [shared = shared_, id, signal](std::exception_ptr error) {
        bool stopped = false;
        {
            std::lock_guard lock(shared->mutex);
            stopped = shared->stopped;
        }
        if (error && !(stopped && aborted(error))) {
            shared->report(std::move(error));
        }
        std::lock_guard lock(shared->mutex);
        shared->tasks.erase(id);
        shared->ended.notify_all();
    };
    // The start is queued on the strand under the lock, so it runs before any cancellation that stop() queues
    // there; spawned from within its strand, the coroutine runs at once up to its first wait. So the signal
    // is only touched on the strand, its slot is bound before the first emit, and no cancellation meets the
    // coroutine before it has waited once. (Cancelled earlier, Asio's spawn ends it without a switch of
    // context, and its own post then throws past the completion handler: the task would never end.)
    auto start = [strand, signal, task = std::move(task), ended = std::move(ended)]() mutable {
        asio::co_spawn(strand, std::move(task),
                       asio::bind_cancellation_slot(signal->slot(), std::move(ended)));
    };
    shared_->tasks.emplace(id, Task{strand, signal});
    asio::post(strand, std::move(start));
    return true;
}

void TaskGroup::stop() {
    std::lock_guard lock(shared_->mutex);
    shared_->stopped = true;
    for (const auto& [id, task] : shared_->tasks) {
        // Queued behind the task's start; see spawn().
        asio::post(task.strand, [signal = task.signal] { signal->emit(asio::cancellation_type::terminal); });
    }
}

bool TaskGroup::join(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(shared_->mutex);
    return shared_->ended.wait_until(lock, deadline, [this] { return shared_->tasks.empty(); });
}

std::size_t TaskGroup::running() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->tasks.size();
}

}  // namespace runtime
