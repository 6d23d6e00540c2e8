/*
 * Makes a pending pairing and judges codes against the one held in the slot. Each check runs under
 * the slot's mutex from start to end, so two connections cannot both use up one code. Expiry is
 * tested first, then the code, and only a wrong code touches the failure list.
 */
#include "remote/pairing/pending.h"

#include <algorithm>

#include <openssl/crypto.h>

#include "remote/pairing/random.h"

namespace remote::pairing {

namespace {

bool same_code(std::string_view given, std::string_view expected) {
    // CRYPTO_memcmp reads the same number of bytes from both sides, so unequal lengths must be
    // ruled out first.
    return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

}  // namespace

std::string_view code_check_text(CodeCheck result) {
    switch (result) {
        case CodeCheck::expired:
            return "pair_expired";
        case CodeCheck::invalid:
            return "pair_invalid";
        case CodeCheck::accepted:
            break;
    }
    return "";
}

std::expected<PendingPair, runtime::RandomFailure> new_pending_pair(Clock::time_point now,
                                                                    const runtime::RandomSource& source) {
    auto code = random_hex(kCodeBytes, source);
    if (!code) {
        return std::unexpected(std::move(code.error()));
    }
    return PendingPair{std::move(*code), {}, now + kPairLifetime};
}

CodeCheck check_code(PairingSlot& slot, std::string_view code, Clock::time_point now) {
    std::lock_guard lock(slot.mutex);
    if (!slot.pending) {
        return CodeCheck::expired;
    }
    auto& pending = *slot.pending;
    // The limit itself counts as expired: a pairing made at 0 s is refused from 300 s on.
    if (now >= pending.expires_at) {
        slot.pending.reset();
        return CodeCheck::expired;
    }
    if (same_code(code, pending.code)) {
        slot.pending.reset();
        return CodeCheck::accepted;
    }
    // Failures 60 s old or older no longer count; one stamped later than now (a clock step) stays.
    std::erase_if(pending.failures, [now](Clock::time_point t) { return t <= now - kFailureWindow; });
    pending.failures.push_back(now);
    // Wrong codes at 0, 10, 20, 30 and 40 s cancel the pairing; with the fifth at 60 s, the one at
    // 0 s has been dropped and four remain.
    if (pending.failures.size() >= kFailuresThatCancel) {
        slot.pending.reset();
    }
    return CodeCheck::invalid;
}

}  // namespace remote::pairing
