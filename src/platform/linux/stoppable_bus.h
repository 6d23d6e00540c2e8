#pragma once
// An sd-bus connection whose every wait ends on a stop request: calls go out asynchronously, and the thread
// sleeps in poll() on the bus and on an eventfd that the stop writes. So neither a bus nor a peer that never
// answers holds the thread past the stop, and closing drops what is still queued instead of flushing it.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>

#include "platform/fd.h"
#include "platform/linux/sd_bus_handles.h"

namespace platform::sd_bus_handles {

enum class BusWait {
    stopped,  // the stop was requested first
    failed,   // the connection broke, or a call could not be sent or came back with an error
};

class StoppableBus {
  public:
    // Takes `bus`, started or still connecting. usable() is false when no eventfd could be made.
    StoppableBus(UnflushedBus bus, std::stop_token stop);
    StoppableBus(const StoppableBus&) = delete;
    StoppableBus& operator=(const StoppableBus&) = delete;

    [[nodiscard]] bool usable() const { return wake_.open() && bus_ != nullptr; }
    [[nodiscard]] sd_bus* get() const { return bus_.get(); }
    [[nodiscard]] bool stop_requested() const { return stop_.stop_requested(); }

    // Processes the bus (running the callbacks of matches and replies) until `done` holds, the stop is
    // requested (checked first) or the connection breaks.
    [[nodiscard]] std::expected<void, BusWait> until(const std::function<bool()>& done);
    // Sends `message` and waits, as until() does, for its reply; an error reply, or none within
    // `timeout_us` (0: the bus's default), fails.
    [[nodiscard]] std::expected<Message, BusWait> call(sd_bus_message* message, std::uint64_t timeout_us = 0);

  private:
    // The eventfd is declared first, so it is closed only once the stop callback that writes to it is gone.
    Fd wake_;
    std::stop_token stop_;
    std::optional<std::stop_callback<std::function<void()>>> on_stop_;
    UnflushedBus bus_;
};

}  // namespace platform::sd_bus_handles
