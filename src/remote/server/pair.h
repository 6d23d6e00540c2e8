#pragma once
// The checks of a pair message that come before its code is looked at.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace remote::server {

inline constexpr std::size_t kDeviceNameMax = 64;

// The stored name: the first 64 characters (code points) of the name trimmed of white space; none when
// nothing is left or the platform is not exactly "ios", "android" or "desktop".
[[nodiscard]] std::optional<std::string> pair_request_name(std::string_view device_name,
                                                           std::string_view platform);

}  // namespace remote::server
