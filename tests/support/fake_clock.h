/*
 * Keeps wall time and monotonic time in two separate atomics, so code on other threads can read
 * them while a test moves them. advance() moves both, while set_unix() changes only the wall time,
 * which lets a test make it jump without any monotonic time passing.
 */
#pragma once
// A clock that moves only when the test says so.

#include <atomic>

#include "runtime/async/clock.h"

namespace test_support {

class FakeClock final : public runtime::Clock {
  public:
    explicit FakeClock(std::int64_t unix_seconds = 1'700'000'000) : unix_(unix_seconds) {}

    [[nodiscard]] std::int64_t unix_now() const override { return unix_.load(); }
    [[nodiscard]] std::chrono::steady_clock::time_point monotonic_now() const override {
        return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(mono_ns_.load()));
    }

    void set_unix(std::int64_t seconds) { unix_ = seconds; }
    // Moves both clocks forward.
    void advance(std::chrono::nanoseconds by) {
        mono_ns_ += by.count();
        // Whole seconds only: advancing by 1500 ms adds 1 here and the full 1.5 s to the monotonic
        // clock, and two steps of 500 ms add nothing here.
        unix_ += std::chrono::duration_cast<std::chrono::seconds>(by).count();
    }

  private:
    std::atomic<std::int64_t> unix_;
    std::atomic<std::int64_t> mono_ns_{1'000'000'000};
};

}  // namespace test_support
