#pragma once
// The platform's name as the program reports it ("linux", "macos").

#include <string_view>

namespace platform {

[[nodiscard]] std::string_view os_name();

}  // namespace platform
