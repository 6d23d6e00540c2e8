#pragma once
// A coroutine's view of its own stop (a Periodic's stop(), a task group's stop()): whether it came, so a
// failure it caused is not recorded, and a section that a stop must not cut off half-way.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_state.hpp>

namespace runtime {

// True once a cancellation reached the coroutine whose state this is:
// `stopped(co_await asio::this_coro::cancellation_state)`. A failure it meets from then on (a cancelled
// request, a killed child) is the stop's doing and is not recorded. (Not an awaitable of its own: the
// co_await of one would itself throw operation_aborted once the stop came.)
[[nodiscard]] inline bool stopped(const boost::asio::cancellation_state& state) {
    return state.cancelled() != boost::asio::cancellation_type::none;
}

// Runs `section` to its end although a stop comes meanwhile: for a write that must not be left half-done.
// The section's own waits never see the stop. A stop that came before it starts or while it runs ends the
// caller instead, by throwing operation_aborted (before it, or once it is done), as its next wait would; a
// section that threw gives its own exception. Afterwards the caller's cancellation state is Asio's default
// again (terminal cancellations pass).
[[nodiscard]] boost::asio::awaitable<void> uninterrupted(boost::asio::awaitable<void> section);

}  // namespace runtime
