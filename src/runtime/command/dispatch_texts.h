#pragma once
// The framework's own rejection texts for app commands. The page shows them as they are and never
// compares them, but they stay fixed so that people and tests can rely on them.

#include <string>
#include <string_view>

namespace runtime::texts {

[[nodiscard]] std::string command_not_found(std::string_view command);
// The invalid-arguments message around a reader's inner message.
[[nodiscard]] std::string invalid_args(std::string_view command, std::string_view key,
                                       std::string_view inner);
[[nodiscard]] std::string missing_required_key(std::string_view command, std::string_view key);
[[nodiscard]] std::string bytes_payload(std::string_view command, std::string_view key);
[[nodiscard]] std::string state_not_managed(std::string_view command, std::string_view key);

// The answer to a call whose body threw.
inline constexpr std::string_view kInternalError = "internal_error";

}  // namespace runtime::texts
