#pragma once
// Owning handles for sd-bus objects; nothing else calls their unref functions.

#include <memory>

#include <systemd/sd-bus.h>

namespace platform::sd_bus_handles {

struct BusUnref {
    // Flushes what is queued and closes the connection before the last reference goes.
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
// Closes without flushing: what is still queued is dropped, so a peer that never reads cannot hold the
// closing thread.
struct BusCloseUnref {
    void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct SlotUnref {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};

using Bus = std::unique_ptr<sd_bus, BusUnref>;
using UnflushedBus = std::unique_ptr<sd_bus, BusCloseUnref>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;
using Slot = std::unique_ptr<sd_bus_slot, SlotUnref>;

// An sd_bus_error that is freed at the end of its scope.
class Error {
  public:
    Error() = default;
    ~Error() { sd_bus_error_free(&error_); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    [[nodiscard]] sd_bus_error* get() { return &error_; }
    [[nodiscard]] bool has_name(const char* name) const { return sd_bus_error_has_name(&error_, name) != 0; }

  private:
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

}  // namespace platform::sd_bus_handles
