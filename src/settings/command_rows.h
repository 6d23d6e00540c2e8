#pragma once
// settings_get and settings_set as commands: the module's rows, with the inputs and the error convention
// around the bodies of settings/commands.h.

#include <vector>

#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace platform {
class Autostart;
}
namespace runtime {
class Invocation;
}

namespace settings {

struct Deps {
    // The login item that launch_at_login follows.
    platform::Autostart& autostart;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

// db. The whole settings object.
[[nodiscard]] runtime::Answer settings_get_command(runtime::Invocation& call);
// app; db; key: text; value: text. A failed login-item update is recorded by the settings module and does
// not fail the command.
[[nodiscard]] runtime::Answer settings_set_command(const Deps& deps, runtime::Invocation& call);

}  // namespace settings
