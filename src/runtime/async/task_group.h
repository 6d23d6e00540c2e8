#pragma once
// Coroutines with an owner. Each task spawned through a group runs on a strand, bound to a cancellation
// signal of its own; the owner asks them all to end with stop() and waits for them with join(), within a
// bound. A task that ignores the cancellation (a blocking job it waits for) is waited for until the bound
// and then abandoned with the runtime. A group is itself a component, for tasks that the component list
// owns directly.

#include <chrono>
#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/strand.hpp>

#include "runtime/async/component.h"

namespace runtime {

class Runtime;

class TaskGroup final : public Component {
  public:
    using Strand = boost::asio::strand<boost::asio::any_io_executor>;

    using Reporter = std::function<void(std::exception_ptr)>;

    // Tasks run on `runtime`'s io executor unless given a strand; what escapes one goes to the runtime's
    // error handler. `runtime` must outlive the group.
    explicit TaskGroup(Runtime& runtime, std::string name = "tasks");
    // Tasks run on `executor` unless given a strand; what escapes one goes to `report`, which must outlive
    // the tasks.
    TaskGroup(boost::asio::any_io_executor executor, Reporter report, std::string name);
    // Asks the tasks still running to end; waits for none of them.
    ~TaskGroup() override;  // NOLINT(bugprone-exception-escape): only a failed lock or post throws
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Starts `task` on a strand of its own; it first runs there, never inside this call. After stop() the
    // task is dropped unstarted and the result is false: whatever the task would have answered or released,
    // the caller must see to. Any thread.
    [[nodiscard]] bool spawn(boost::asio::awaitable<void> task);
    // Starts `task` on `strand` (a connection whose socket lives there, say).
    [[nodiscard]] bool spawn(const Strand& strand, boost::asio::awaitable<void> task);
    // Starts the coroutine that `factory` makes; the factory lives as long as it, so captures are safe to
    // use across its suspensions.
    template <class Factory>
    [[nodiscard]] bool spawn(Factory factory)
        requires std::same_as<std::invoke_result_t<Factory&>, boost::asio::awaitable<void>>
    {
        return spawn(keep_alive(std::move(factory)));
    }

    [[nodiscard]] std::string_view name() const override { return name_; }
    // Tasks start as they are spawned.
    void start() override {}
    // Emits a terminal cancellation to every running task, each on its own strand, and refuses later
    // spawns. Any thread; harmless when repeated.
    void stop() override;
    // Waits until no task runs or `deadline` passes; true when none runs. Must not be called from a task of
    // this group.
    [[nodiscard]] bool join(std::chrono::steady_clock::time_point deadline) override;
    // Tasks started and not ended yet.
    [[nodiscard]] std::size_t running() const;

  private:
    template <class Factory>
    static boost::asio::awaitable<void> keep_alive(Factory factory) {
        auto task = factory();
        co_await std::move(task);
    }

    struct Task {
        Strand strand;
        std::shared_ptr<boost::asio::cancellation_signal> signal;
    };
    // Shared with the completion handlers, which may run after the group is gone.
    struct Shared {
        // Guards tasks, next_id and stopped; a task's start is queued on its strand under it (see spawn()).
        mutable std::mutex mutex;
        std::condition_variable ended;
        std::map<std::uint64_t, Task> tasks;
        std::uint64_t next_id = 0;
        bool stopped = false;
        Reporter report;  // set once, before any task
    };

    boost::asio::any_io_executor executor_;
    std::string name_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace runtime
