#pragma once
// The one pending pairing and its code check: a code lives 300 s, and the fifth wrong code within 60 s
// cancels it. A small state machine over plain data and a time; no socket involved.

#include <chrono>
#include <cstddef>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/crypto/random.h"

namespace remote::pairing {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::seconds kPairLifetime{300};
inline constexpr std::chrono::seconds kFailureWindow{60};
inline constexpr std::size_t kFailuresThatCancel = 5;
inline constexpr std::size_t kCodeBytes = 16;

struct PendingPair {
    std::string code;  // 32 lower-case hex digits
    // Times of the failed attempts, oldest first.
    std::vector<Clock::time_point> failures;
    Clock::time_point expires_at;
};

// Shared by Remote and the connection context. The lock is held only to read or replace `pending`.
struct PairingSlot {
    std::mutex mutex;  // guards pending
    std::optional<PendingPair> pending;
};

enum class CodeCheck { accepted, expired, invalid };

// "pair_expired" or "pair_invalid"; empty for accepted.
[[nodiscard]] std::string_view code_check_text(CodeCheck result);

// A fresh pending pairing with a new code from `source`, expiring kPairLifetime after `now`; the source's
// failure when it could not give the code.
[[nodiscard]] std::expected<PendingPair, runtime::RandomFailure> new_pending_pair(
    Clock::time_point now, const runtime::RandomSource& source = runtime::fill_random);

// Checks `code` against the pending pairing under the slot's lock. Accepted uses the pairing up; a check
// at or after expiry clears it (expired); a wrong code is recorded, and the fifth within kFailureWindow
// clears it too (still answered invalid; later attempts find nothing and get expired). Codes compare in
// constant time.
[[nodiscard]] CodeCheck check_code(PairingSlot& slot, std::string_view code, Clock::time_point now);

}  // namespace remote::pairing
