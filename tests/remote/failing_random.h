#pragma once
// A random source that works for a number of draws and then fails, to show which of a secret's draws
// its caller survives.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>

#include "runtime/crypto/random.h"

namespace remote_test {

inline constexpr const char* kNoEntropy = "no entropy";

// The system's source for the first `good_draws` draws, then a failure with kNoEntropy for every draw.
inline runtime::RandomSource failing_after(int good_draws) {
    auto left = std::make_shared<std::atomic<int>>(good_draws);
    return [left](std::span<std::uint8_t> out) -> std::expected<void, runtime::RandomFailure> {
        if (left->fetch_sub(1) > 0) {
            return runtime::fill_random(out);
        }
        return std::unexpected(runtime::RandomFailure{kNoEntropy});
    };
}

}  // namespace remote_test
