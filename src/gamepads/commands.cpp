/*
 * Serves the presence flag as a command that reads it afresh on each call.
 */
#include "gamepads/commands.h"

#include "runtime/command/invocation.h"

namespace gamepads {

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    // The captured shared pointer keeps the presence alive with the handler.
    return {runtime::sync_row("gamepads_present", "boolean", runtime::kNeverRecorded, {},
                              [presence = deps.presence](runtime::Invocation& /*call*/) {
                                  return runtime::Answer(!presence || presence->present());
                              })};
}

}  // namespace gamepads
