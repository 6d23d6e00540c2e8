#pragma once
// Routes each page call to its command and answers it exactly once: the result as JSON (invalid UTF-8
// replaced), or a rejection text. Module failures are recorded under the row's module text; framework
// refusals never are. An exception escaping a body answers "internal_error" and is recorded.

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "runtime/async/task_group.h"
#include "runtime/command/app_handle.h"
#include "runtime/command/command.h"
#include "runtime/command/command_call.h"
#include "runtime/command/command_row.h"

namespace runtime {

// Module text under which an exception from a row without a module text is recorded.
inline constexpr std::string_view kModule = "commands";

class Dispatcher {
  public:
    // Async calls run as tasks of `tasks`, whose owner stops them and waits for them (the program's exit,
    // within its bound). `app`, `tasks` and the tasks' executor must outlive every call; so must whatever
    // the rows' bodies hold.
    Dispatcher(std::vector<CommandRow> rows, AppHandle& app, Recorder record, TaskGroup& tasks);
    // Async calls run on `executor` as tasks of a group of the dispatcher's own, which asks them to end when
    // the dispatcher goes.
    Dispatcher(std::vector<CommandRow> rows, AppHandle& app, Recorder record,
               boost::asio::any_io_executor executor);

    // Called on the main thread for every app call. A sync command is answered before this returns; an
    // async one is started as a task and answered later from a runtime thread. An unknown name is rejected
    // with "Command NAME not found" here, and the result is false. An async call that comes after the
    // tasks were stopped, or whose task is stopped before it answers, is answered "internal_error" without
    // a record: the program is ending, nothing failed.
    bool dispatch(CommandCall call);

    [[nodiscard]] const CommandRow* find(std::string_view name) const;
    [[nodiscard]] const std::vector<CommandRow>& rows() const { return rows_; }

  private:
    void index_rows();
    void run_sync(const CommandRow& row, CommandCall call);
    void run_async(const CommandRow& row, CommandCall call);

    // Never resized after construction: the map points into it.
    std::vector<CommandRow> rows_;
    std::unordered_map<std::string_view, const CommandRow*> by_name_;
    AppHandle& app_;
    Recorder record_;
    // Set when the dispatcher owns its tasks' group; `tasks_` refers to it then.
    std::unique_ptr<TaskGroup> own_tasks_;
    TaskGroup& tasks_;
};

// Sends an Answer through the responder and records a module failure under `module`.
void deliver(const CommandResponder& responder, Answer answer, std::string_view module,
             const Recorder& record);
// Answers "internal_error" (unless already answered) and records it.
void deliver_internal_error(const CommandResponder& responder, std::string_view module,
                            const Recorder& record);

}  // namespace runtime
