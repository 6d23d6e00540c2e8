#pragma once
// Reads of the agent's files, which sit in a folder other users can write to.

#include <filesystem>
#include <optional>
#include <string>

namespace battlenet {

// The whole file when it is a regular file (links followed); none otherwise, so that a pipe or device put
// in its place cannot hold a reader.
[[nodiscard]] std::optional<std::string> read_agent_file(const std::filesystem::path& path);

}  // namespace battlenet
