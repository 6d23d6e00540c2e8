#pragma once
// The one form of a failed system call's error text.

#include <string>
#include <string_view>

namespace platform {

// "WHAT: " followed by the system's own text for the errno value `error`.
[[nodiscard]] std::string errno_text(std::string_view what, int error);

}  // namespace platform
