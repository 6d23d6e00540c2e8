#pragma once
// The desktop's accessibility service (AT-SPI's org.a11y.Bus on the session bus): whether it runs, and
// whether it asks applications to expose themselves to assistive technology.

#include <chrono>
#include <optional>
#include <string>

namespace platform {

enum class AccessibilityBus {
    absent,  // no session bus, or nobody owns the service's name (it is never started by this question)
    off,     // it answered: no screen reader and accessibility not asked for
    on,      // it answered: a screen reader runs or accessibility is asked for
    silent,  // it owns its name and did not answer within the limit
};

// Asks the service for its status on `bus_address` (the session bus of the environment when none), waiting
// at most `limit`.
[[nodiscard]] AccessibilityBus accessibility_bus_status(
    std::chrono::milliseconds limit, const std::optional<std::string>& bus_address = std::nullopt);

}  // namespace platform
