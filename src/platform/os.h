#pragma once
// The platform's name as the program reports it ("linux", "macos").

#include <string_view>

namespace platform {

[[nodiscard]] std::string_view os_name();

// The member of the Steam store's app details that holds this platform's system requirements
// ("linux_requirements", "mac_requirements").
[[nodiscard]] std::string_view store_requirements_member();

}  // namespace platform
