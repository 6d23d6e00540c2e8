#pragma once
// How this system starts the Steam client.

#include <filesystem>
#include <string>

namespace platform {

// The program to start for the Steam client whose folder is `steam_dir`: the client inside its folder on
// macOS, `steam` looked up on PATH on Linux.
[[nodiscard]] std::string steam_program(const std::filesystem::path& steam_dir);

// "<steam_dir>/steam": the client's program inside its folder (the macOS layout).
[[nodiscard]] std::filesystem::path steam_program_in(const std::filesystem::path& steam_dir);

}  // namespace platform
