#pragma once
// Waiting for a child process without a thread: a descriptor that an event loop can watch.

#include <expected>
#include <system_error>

#include <sys/types.h>

#include "platform/fd.h"

namespace platform {

// A descriptor that becomes readable once the child `pid` of this process has ended; the child stays a
// zombie until it is waited for. Linux: a pidfd; macOS: a kqueue watching the process's exit. ESRCH may
// mean that the child has ended already (wait for it directly).
[[nodiscard]] std::expected<Fd, std::error_code> child_exit_descriptor(pid_t pid);

}  // namespace platform
