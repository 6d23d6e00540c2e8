#include "platform/accessibility_bus.h"

namespace platform {

// macOS has no AT-SPI: its accessibility goes through the system, never through a bus of the session.
AccessibilityBus accessibility_bus_status(std::chrono::milliseconds /*limit*/,
                                          const std::optional<std::string>& /*bus_address*/) {
    return AccessibilityBus::absent;
}

}  // namespace platform
