#pragma once
// Waits, bounded, for a component to confirm its shutdown during the orderly exit.

#include <chrono>
#include <functional>
#include <future>

namespace lib::qt {

// How long the exit waits for the lighting manager's answer.
inline constexpr std::chrono::seconds kShutdownWait{5};

// Hands `send` the sending end of a one-shot reply; then waits until it is fulfilled, dropped, or `bound`
// has passed. When `send` reports that it could not deliver, there is nothing to wait for.
void wait_for_shutdown_reply(const std::function<bool(std::promise<void> reply)>& send,
                             std::chrono::milliseconds bound);

}  // namespace lib::qt
