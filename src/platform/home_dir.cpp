/*
 * Takes the home directory from HOME when that is an absolute path, else from the password
 * database's entry for the real user id, and gives no_home when neither yields one.
 */
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "platform/paths.h"

namespace platform {

std::expected<std::filesystem::path, PathError> home_dir() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home);
    }
    // No usable HOME: the password database's entry for this user.
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit to tell, hence 16384; pw_dir points into this
    // buffer, which must live until the path is built.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::unexpected(PathError::no_home);
}

}  // namespace platform
