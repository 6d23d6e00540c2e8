#pragma once
// Opening an sd-bus connection as a bus client, for the program's own connections and for the tests'
// stand-ins on a private bus alike.

#include <optional>
#include <string>

#include "platform/linux/sd_bus_handles.h"

namespace platform::sd_bus_handles {

// Connects as a bus client to `address`, or to the user's session bus when there is none. Null when any
// step fails. `Handle` says how the connection closes: Bus flushes first, UnflushedBus drops what is queued.
template <typename Handle = Bus>
[[nodiscard]] Handle connect_client(const std::optional<std::string>& address) {
    sd_bus* raw = nullptr;
    if (!address) {
        return sd_bus_open_user(&raw) < 0 ? Handle() : Handle(raw);
    }
    if (sd_bus_new(&raw) < 0) {
        return Handle();
    }
    Handle bus(raw);
    if (sd_bus_set_address(raw, address->c_str()) < 0 || sd_bus_set_bus_client(raw, 1) < 0 ||
        sd_bus_start(raw) < 0) {
        return Handle();
    }
    return bus;
}

}  // namespace platform::sd_bus_handles
