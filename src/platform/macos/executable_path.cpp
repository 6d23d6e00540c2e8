/*
 * Finds the running program's file by asking dyld for its path, with a second try in a larger
 * buffer, and then resolving the result to a canonical path.
 */
#include "platform/executable_path.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>

#include <mach-o/dyld.h>

namespace platform {

std::expected<std::filesystem::path, std::error_code> executable_path() {
    std::uint32_t size = PATH_MAX;
    std::string raw(size, '\0');
    if (_NSGetExecutablePath(raw.data(), &size) != 0) {
        // The first call told the size it needs.
        raw.assign(size, '\0');
        if (_NSGetExecutablePath(raw.data(), &size) != 0) {
            return std::unexpected(std::error_code(ENAMETOOLONG, std::generic_category()));
        }
    }
    std::error_code error;
    // c_str() ends the path at its first NUL, leaving out the buffer's padding; canonical()
    // resolves symbolic links and fails if the file is gone.
    auto path = std::filesystem::canonical(raw.c_str(), error);
    if (error) {
        return std::unexpected(error);
    }
    return path;
}

}  // namespace platform
