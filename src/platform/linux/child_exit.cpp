#include "platform/child_exit.h"

#include <cerrno>

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

std::expected<Fd, std::error_code> child_exit_descriptor(pid_t pid) {
    // pidfd_open (Linux 5.3); glibc 2.36 has a wrapper, older ones only the system call. Its descriptor is
    // always close-on-exec.
    Fd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!fd.open()) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    return fd;
}

}  // namespace platform
