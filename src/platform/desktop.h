#pragma once
// Which desktop session the program runs in.

#include <optional>
#include <string>

namespace platform {

// The session's desktop name as the system gives it (Linux: $XDG_CURRENT_DESKTOP, unchanged); none when the
// system names none. Read on every call.
[[nodiscard]] std::optional<std::string> current_desktop();

}  // namespace platform
