#pragma once
// Where the Steam client keeps its data on this system.

#include <filesystem>
#include <vector>

namespace platform {

// The places to look, most likely first; the first that is a directory is the Steam directory.
[[nodiscard]] std::vector<std::filesystem::path> steam_folder_candidates(const std::filesystem::path& home);

}  // namespace platform
