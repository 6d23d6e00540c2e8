#pragma once
// Where the running program's executable is, with links resolved.

#include <expected>
#include <filesystem>
#include <system_error>

namespace platform {

// Read at call time: after an update has renamed a new file over it, the answer may name the new file.
[[nodiscard]] std::expected<std::filesystem::path, std::error_code> executable_path();

}  // namespace platform
