#pragma once
// Rotation of the current log file into numbered older files.

#include <filesystem>

namespace error_log {

// "<file>.<n>" beside the log file.
[[nodiscard]] std::filesystem::path rotated_name(const std::filesystem::path& log_file, int n);

// Deletes <file>.5, moves 4 to 5 ... 1 to 2 (missing numbers are skipped, so gaps stay) and the file itself
// to <file>.1. Stops at the first failure and returns false; files already moved stay moved.
bool rotate(const std::filesystem::path& log_file);

}  // namespace error_log
