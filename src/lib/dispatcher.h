#pragma once
// Routes each page call to its command and answers it exactly once: the result as JSON (invalid UTF-8
// replaced), or a rejection text. Module failures are recorded under the row's module text; framework
// refusals never are. An exception escaping a body answers "internal_error" and is recorded.

#include <span>
#include <string_view>
#include <unordered_map>

#include <boost/asio/any_io_executor.hpp>

#include "lib/app_handle.h"
#include "lib/command.h"
#include "lib/command_table.h"
#include "runtime/command_call.h"

namespace lib {

// Module text under which an exception from a row without a module text is recorded.
inline constexpr std::string_view dispatcher_module = "commands";

class Dispatcher {
  public:
    // `app`, `services` and the executor's context must outlive every call and task.
    Dispatcher(std::span<const CommandEntry> table, AppHandle& app, const Services& services,
               boost::asio::any_io_executor async_executor);

    // Called on the main thread for every app call. A sync command is answered before this returns; an
    // async one is handed to a detached task and answered later from a runtime thread. An unknown name is
    // rejected with "Command NAME not found" here, and the result is false.
    bool dispatch(runtime::CommandCall call);

    [[nodiscard]] const CommandEntry* find(std::string_view name) const;

  private:
    void run_sync(const CommandEntry& entry, runtime::CommandCall call);
    void run_async(const CommandEntry& entry, runtime::CommandCall call);

    std::unordered_map<std::string_view, const CommandEntry*> by_name_;
    AppHandle& app_;
    const Services& services_;
    boost::asio::any_io_executor executor_;
};

// Sends an Answer through the responder and records a module failure under `module`.
void deliver(const runtime::CommandResponder& responder, const Answer& answer, std::string_view module,
             const Services& services);
// Answers "internal_error" (unless already answered) and records it.
void deliver_internal_error(const runtime::CommandResponder& responder, std::string_view module,
                            const Services& services);

}  // namespace lib
