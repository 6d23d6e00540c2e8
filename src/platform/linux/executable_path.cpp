/*
 * Resolves the kernel's link to the running binary, so neither argv[0] nor the working directory
 * matters.
 */
#include "platform/executable_path.h"

namespace platform {

std::expected<std::filesystem::path, std::error_code> executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::unexpected(error);
    }
    return path;
}

}  // namespace platform
