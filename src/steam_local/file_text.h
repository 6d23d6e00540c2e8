#pragma once
// Whole-file reads for Steam's small text files; every failure is none, never an exception.

#include <filesystem>
#include <optional>
#include <string>

namespace steam_local {

[[nodiscard]] std::optional<std::string> read_text_file(const std::filesystem::path& path);

}  // namespace steam_local
