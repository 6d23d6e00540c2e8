#pragma once
// settings_get and settings_set as commands: the inputs and the error convention around the settings
// module's bodies.

#include "commands/commands.h"
#include "runtime/command.h"

namespace runtime {
class Invocation;
}

namespace commands {

// db. The whole settings object.
[[nodiscard]] runtime::Answer settings_get(runtime::Invocation& call);
// app; db; key: text; value: text. A failed login-item update is recorded by the settings module and does
// not fail the command.
[[nodiscard]] runtime::Answer settings_set(const Deps& deps, runtime::Invocation& call);

}  // namespace commands
