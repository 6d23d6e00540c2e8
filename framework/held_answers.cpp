/*
 * Keeps answer bodies in a map by id until they are taken or expire; no timer runs, so expired
 * entries leave only at the next hold or take.
 */
#include "framework/held_answers.h"

#include "runtime/hex.h"
#include "runtime/random.h"

namespace framework {

HeldAnswers::HeldAnswers(const runtime::Clock& clock, std::chrono::seconds limit)
    : clock_(clock), limit_(limit) {}

std::optional<std::string> HeldAnswers::new_id() {
    const auto bytes = runtime::random_bytes<16>();
    if (!bytes) {
        return std::nullopt;
    }
    return runtime::hex::encode(*bytes);
}

void HeldAnswers::forget_expired() {
    const auto now = clock_.monotonic_now();
    // An entry counts as expired at the exact moment of its limit, not just after it.
    std::erase_if(held_, [now](const auto& entry) { return entry.second.until <= now; });
}

void HeldAnswers::hold(std::string id, QByteArray body) {
    forget_expired();
    // A repeated id replaces the earlier body and starts a new limit.
    held_.insert_or_assign(std::move(id), Held{std::move(body), clock_.monotonic_now() + limit_});
}

std::optional<QByteArray> HeldAnswers::take(std::string_view id) {
    forget_expired();
    const auto it = held_.find(id);
    if (it == held_.end()) {
        return std::nullopt;
    }
    QByteArray body = std::move(it->second.body);
    held_.erase(it);
    return body;
}

}  // namespace framework
