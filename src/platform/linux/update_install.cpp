/*
 * Gives the updater its platform-specific parts: a key fixed at compile time, the running
 * program's own resolved path as the target, and an installation that hands the artifact to
 * replace_executable(). An unlisted architecture stops the build.
 */
#include "platform/update_install.h"

#include "platform/executable_path.h"

namespace platform {

std::string_view update_platform_key() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
#error "no update platform key for this architecture"
#endif
}

std::expected<std::filesystem::path, std::error_code> update_target() {
    return executable_path();
}

std::expected<void, std::error_code> install_update(std::string_view artifact,
                                                    const std::filesystem::path& target) {
    return replace_executable(target, artifact);
}

}  // namespace platform
