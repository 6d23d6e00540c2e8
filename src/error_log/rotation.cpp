/*
 * Shifts the numbered log files up by one and frees the log's own name, which the next append then
 * creates anew. A false result makes the caller drop its line.
 */
#include "error_log/rotation.h"

#include <string>
#include <system_error>

#include "error_log/error_log.h"
#include "runtime/text/unicode.h"

namespace error_log {

std::filesystem::path rotated_name(const std::filesystem::path& log_file, int n) {
    std::filesystem::path name = log_file;
    name += "." + std::to_string(n);
    return name;
}

bool rotate(const std::filesystem::path& log_file) {
    if (!log_file.has_parent_path() || !log_file.has_filename() ||
        !runtime::unicode::is_valid_utf8(log_file.filename().native())) {
        return false;
    }
    std::error_code error;
    const auto oldest = rotated_name(log_file, kKeptRotatedFiles);
    if (std::filesystem::exists(oldest, error)) {
        if (!std::filesystem::remove(oldest, error)) {
            return false;
        }
    }
    // Counts down so each target name has been vacated before its rename; upward, file 1 would
    // replace file 2. With 1 and 3 present, 3 becomes 4 and then 1 becomes 2.
    for (int n = kKeptRotatedFiles - 1; n >= 1; --n) {
        const auto from = rotated_name(log_file, n);
        if (!std::filesystem::exists(from, error)) {
            continue;
        }
        std::filesystem::rename(from, rotated_name(log_file, n + 1), error);
        if (error) {
            return false;
        }
    }
    std::filesystem::rename(log_file, rotated_name(log_file, 1), error);
    return !error;
}

}  // namespace error_log
