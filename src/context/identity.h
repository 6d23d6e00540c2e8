#pragma once
// The product's identity: fixed texts compiled into the program.

#include <string_view>

#include "runtime/http/version.h"

namespace context {

inline constexpr std::string_view kProductName = "Lumenhaven";
inline const std::string_view& kVersion = runtime::kVersion;
// Reverse-domain identifier: names the data, config and cache folders and the key-store service. Defined
// by the build from identity.cpp.in with the identifier that the top CMakeLists.txt names.
extern const std::string_view kIdentifier;
inline constexpr std::string_view kDescription = "Steam companion for groups of friends";
inline constexpr std::string_view kPackageName = "lumenhaven";
inline constexpr std::string_view kAuthors = "Morvaine";

}  // namespace context
