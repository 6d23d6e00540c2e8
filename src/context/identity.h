#pragma once
// The product's identity: fixed texts compiled into the program.

#include <string_view>

#include "runtime/version.h"

namespace context {

inline constexpr std::string_view product_name = "Lumenhaven";
inline const std::string_view& version = runtime::version;
// Reverse-domain identifier: names the data, config and cache folders and the key-store service.
inline constexpr std::string_view identifier = "com.morvaine.lumenhaven";
inline constexpr std::string_view description = "Steam companion for groups of friends";
inline constexpr std::string_view package_name = "lumenhaven";
inline constexpr std::string_view authors = "Morvaine";

}  // namespace context
