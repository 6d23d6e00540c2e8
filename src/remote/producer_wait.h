#pragma once
// The pause between two rounds of a producer task: a timer raced against the server's shutdown watch.

#include <chrono>

#include <boost/asio/awaitable.hpp>

#include "runtime/async/watch.h"

namespace remote {

// Waits `pause` or until the shutdown watch changes or loses its sender; true when the task should end.
[[nodiscard]] boost::asio::awaitable<bool> pause_or_shutdown(std::chrono::steady_clock::duration pause,
                                                             runtime::WatchReceiver<bool>& shutdown);

// Milliseconds since 1970 on the wall clock of `unix_seconds`; 0 before 1970.
[[nodiscard]] constexpr std::int64_t unix_millis(std::int64_t unix_seconds) {
    return unix_seconds > 0 ? unix_seconds * 1000 : 0;
}

}  // namespace remote
