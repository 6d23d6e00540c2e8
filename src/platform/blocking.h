#pragma once
// Threads that must never block: the runtime's io threads, which every task, timer and command shares.
// A call that waits on the outside world (a child process, the key store, a file of a library scan, a
// synchronous D-Bus call) belongs on the blocking pool or a thread of its own. With the check on
// (LUMENHAVEN_CHECK_BLOCKING=1 in the environment, as the tests run), such a call made on an io thread
// ends the process at once, naming the call; with it off, the calls go on as they are.

#include <string_view>

namespace platform::blocking {

// Marks the calling thread as one that must never block, for the rest of its life.
void forbid_on_this_thread() noexcept;

// Named at the start of each blocking call: where the check is on and this thread may not block, writes
// "blocking call on an io thread: <call>" to stderr and aborts.
void check(std::string_view call) noexcept;

}  // namespace platform::blocking
