#include "platform/child_exit.h"

#include <cerrno>

#include <sys/event.h>
#include <sys/time.h>

namespace platform {

std::expected<Fd, std::error_code> child_exit_descriptor(pid_t pid) {
    // A kqueue is itself readable while it holds a pending event, so one watching the child's exit serves
    // as the descriptor.
    Fd queue(::kqueue());
    if (!queue.open()) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    struct kevent change {};
    EV_SET(&change, static_cast<uintptr_t>(pid), EVFILT_PROC, EV_ADD | EV_ONESHOT, NOTE_EXIT, 0, nullptr);
    if (::kevent(queue.get(), &change, 1, nullptr, 0, nullptr) != 0) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    return queue;
}

}  // namespace platform
