/*
 * Reads wall time as whole Unix seconds, and monotonic time, through one shared clock.
 */
#include "runtime/async/clock.h"

namespace runtime {

std::int64_t to_unix_seconds(std::chrono::system_clock::time_point t) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
    // Times before the epoch give 0: -0.5 s floors to -1, then clamps.
    return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

std::int64_t SystemClock::unix_now() const {
    return to_unix_seconds(std::chrono::system_clock::now());
}

std::chrono::steady_clock::time_point SystemClock::monotonic_now() const {
    return std::chrono::steady_clock::now();
}

const Clock& system_clock() {
    // Built once, on the first call, even when threads race to it.
    static const SystemClock clock;
    return clock;
}

}  // namespace runtime
