/*
 * Marks every descriptor numbered `first` or higher close-on-exec, leaving them open in this
 * process.
 */
#include "platform/descriptors.h"

#include <linux/close_range.h>
#include <unistd.h>

namespace platform {

void close_on_exec_from(int first) {
    ::close_range(static_cast<unsigned>(first), ~0U, CLOSE_RANGE_CLOEXEC);
}

}  // namespace platform
