#pragma once
// The Steam client's data directory on this machine.

#include <expected>
#include <filesystem>

namespace steam_local {

enum class SteamDirError { no_home, not_found };

// The first of the platform's candidate folders under `home` that is a directory.
[[nodiscard]] std::expected<std::filesystem::path, SteamDirError> steam_dir_under(
    const std::filesystem::path& home);

// steam_dir_under the user's home directory.
[[nodiscard]] std::expected<std::filesystem::path, SteamDirError> steam_dir();

}  // namespace steam_local
