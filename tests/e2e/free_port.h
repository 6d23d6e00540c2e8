#pragma once
// A port for the web engine's DevTools listener on 127.0.0.1.

#include <cstdint>

namespace e2e {

// A port that was free a moment ago on 127.0.0.1; 0 when none could be had.
[[nodiscard]] std::uint16_t free_port();

}  // namespace e2e
