#pragma once
// The one source of time. Modules take a `const Clock&` so tests can put a fake in its place.

#include <chrono>
#include <cstdint>

namespace runtime {

class Clock {
  public:
    virtual ~Clock() = default;
    // Whole Unix seconds; 0 for any time before 1970.
    [[nodiscard]] virtual std::int64_t unix_now() const = 0;
    // A clock that never goes back, for intervals and throttles.
    [[nodiscard]] virtual std::chrono::steady_clock::time_point monotonic_now() const = 0;
};

class SystemClock final : public Clock {
  public:
    [[nodiscard]] std::int64_t unix_now() const override;
    [[nodiscard]] std::chrono::steady_clock::time_point monotonic_now() const override;
};

// The process's real clock; stateless, so one shared instance is safe from any thread.
[[nodiscard]] const Clock& system_clock();

// Unix seconds of a system time point, 0 before 1970.
[[nodiscard]] std::int64_t to_unix_seconds(std::chrono::system_clock::time_point t);

}  // namespace runtime
