#pragma once
// A D-Bus bus of a test's own: a dbus-daemon with the session configuration listening on a socket in a
// folder of the test's, so that a run's services (the desktop's daemons, or stand-ins that never answer)
// are never the user's. The daemon ends with the object.

#include <filesystem>
#include <string>

#include <sys/types.h>

#include "platform/linux/sd_bus_handles.h"

namespace test_support {

class PrivateBus {
  public:
    // Starts the daemon with its socket in `folder`, named `name`; fails the current test when it does not
    // come up.
    PrivateBus(const std::filesystem::path& folder, const std::string& name);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    [[nodiscard]] bool running() const { return pid_ > 0; }
    // The bus's address, as DBUS_SESSION_BUS_ADDRESS or DBUS_SYSTEM_BUS_ADDRESS give it.
    [[nodiscard]] const std::string& address() const { return address_; }

  private:
    pid_t pid_ = -1;
    std::string address_;
};

// A peer that takes the well-known `name` on a bus and never answers what is sent to it, as a daemon that
// hung or a panel that froze: a call to the name waits until its caller's own time limit. The name is
// the peer's until the object goes.
class SilentBusName {
  public:
    SilentBusName(const std::string& bus_address, const std::string& name);
    SilentBusName(const SilentBusName&) = delete;
    SilentBusName& operator=(const SilentBusName&) = delete;

    [[nodiscard]] bool owned() const { return owned_; }

  private:
    platform::sd_bus_handles::Bus bus_;
    bool owned_ = false;
};

}  // namespace test_support
