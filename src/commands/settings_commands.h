#pragma once
// settings_get and settings_set as commands: the inputs and the error convention around the settings
// module's bodies.

#include "lib/command.h"

namespace lib {
class Invocation;
}

namespace commands {

// db. The whole settings object.
[[nodiscard]] lib::Answer settings_get(lib::Invocation& call);
// app; db; key: text; value: text. A failed login-item update is recorded by the settings module and does
// not fail the command.
[[nodiscard]] lib::Answer settings_set(lib::Invocation& call);

}  // namespace commands
