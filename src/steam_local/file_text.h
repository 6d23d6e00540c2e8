#pragma once
// Whole-file reads for Steam's small text files; every failure is none, never an exception. A path that is
// not a regular file (a FIFO, a device) is none too, found without waiting on it.

#include <filesystem>
#include <optional>
#include <string>

namespace steam_local {

[[nodiscard]] std::optional<std::string> read_text_file(const std::filesystem::path& path);

}  // namespace steam_local
