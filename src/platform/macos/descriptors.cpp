/*
 * Marks each open descriptor from `first` up to the table size close-on-exec, keeping its other
 * flags.
 */
#include "platform/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

void close_on_exec_from(int first) {
    const int limit = ::getdtablesize();
    for (int fd = first; fd < limit; ++fd) {
        if (const int flags = ::fcntl(fd, F_GETFD); flags != -1) {
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
        }
    }
}

}  // namespace platform
