/*
 * The path is opened first and judged afterwards: the type comes from fstat on the open
 * descriptor, so what was checked is what gets read, even if the path is replaced meanwhile.
 * Reading goes through the same open and then drains the descriptor to its end.
 */
#include "platform/regular_file.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::unexpected<std::error_code> errno_failure() {
    return std::unexpected(std::error_code(errno, std::generic_category()));
}

}  // namespace

std::expected<Fd, std::error_code> open_regular_file(const std::filesystem::path& path, int flags,
                                                     mode_t mode) {
    Fd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode));
    struct stat info {};
    // The error code is built from errno before fd goes out of scope, so closing cannot overwrite
    // it.
    if (!fd.open() || ::fstat(fd.get(), &info) != 0) {
        return errno_failure();
    }
    if (!S_ISREG(info.st_mode)) {
        return std::unexpected(std::make_error_code(std::errc::not_supported));
    }
    // What O_NONBLOCK would still change for a regular file (a mandatory lock's EAGAIN) is not wanted.
    const int status = ::fcntl(fd.get(), F_GETFL);
    // Only this one bit is cleared; other status flags, such as a caller's O_APPEND, must survive.
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        return errno_failure();
    }
    return fd;
}

std::expected<std::string, std::error_code> read_regular_file(const std::filesystem::path& path) {
    auto fd = open_regular_file(path, O_RDONLY);
    if (!fd) {
        return std::unexpected(fd.error());
    }
    std::string out;
    std::array<char, 16384> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd->get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno_failure();
        }
        // Only 0 means the end; a short read just continues. 40000 bytes may arrive as 16384,
        // 16384 and 7232.
        if (n == 0) {
            return out;
        }
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

}  // namespace platform
