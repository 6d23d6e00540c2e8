/*
 * Checks how long a pairing code stays usable and how the link that carries it is written. `start`
 * puts a fresh pairing into a slot and `check_code` tries a code against it. Both take the time as
 * an argument, so lifetimes and failure windows are tested without waiting. A pairing ends when
 * its code is accepted, when it expires or at the fifth wrong code within a minute; after that
 * even the right code reads as expired until the next start.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "failing_random.h"
#include "remote/commands.h"
#include "remote/pairing/pending.h"
#include "remote/pairing/random.h"

namespace {

using namespace std::chrono_literals;
using remote::pairing::CodeCheck;
using remote::pairing::PairingSlot;
using Time = remote::pairing::Clock::time_point;

const Time kT0 = Time(1000s);

// A slot holding a fresh pairing made at t0; returns its code.
std::string start(PairingSlot& slot, Time at = kT0) {
    slot.pending = remote::pairing::new_pending_pair(at).value();
    return slot.pending->code;
}

TEST(RemotePairingCode, IsFreshRandomHex) {
    PairingSlot slot;
    const std::string code = start(slot);
    // Each random byte becomes two hex digits, so 32 characters stand for 16 bytes, just as 300
    // bytes give 600 below.
    EXPECT_EQ(code.size(), 32U);
    EXPECT_EQ(code.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(start(slot), code);
    EXPECT_EQ(remote::pairing::random_hex(300)->size(), 600U) << "more than one draw";
}

TEST(RemotePairingCode, AFailingSourceGivesItsFailureAndNoCode) {
    const auto pending = remote::pairing::new_pending_pair(kT0, remote_test::failing_after(0));
    // Has to stop the test here, because `error()` may be read only when there is no value.
    ASSERT_FALSE(pending);
    EXPECT_EQ(pending.error().detail, remote_test::kNoEntropy);
}

TEST(RemotePairingCode, LivesJustUnderThreeHundredSeconds) {
    PairingSlot slot;
    const std::string code = start(slot);
    EXPECT_EQ(check_code(slot, code, kT0 + 299s), CodeCheck::accepted);
    EXPECT_FALSE(slot.pending) << "used up";
    EXPECT_EQ(check_code(slot, code, kT0 + 299s), CodeCheck::expired) << "a used code";

    // This pairing also starts at kT0, so the correct code fails at exactly 300 s: the end of the
    // lifetime is exclusive.
    const std::string late = start(slot);
    EXPECT_EQ(check_code(slot, late, kT0 + 300s), CodeCheck::expired);
    EXPECT_FALSE(slot.pending);
}

TEST(RemotePairingCode, TheFifthWrongCodeWithinAMinuteCancels) {
    PairingSlot slot;
    std::string code = start(slot);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(check_code(slot, "wrong", kT0 + std::chrono::seconds(i)), CodeCheck::invalid);
    }
    EXPECT_EQ(check_code(slot, code, kT0 + 5s), CodeCheck::accepted) << "four wrong codes do not cancel";

    code = start(slot);
    // The fifth wrong code is itself still answered with `invalid`. The cancellation shows only at
    // the next check, where the right code is refused although just 6 of its 300 seconds have
    // passed.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(check_code(slot, "wrong", kT0 + std::chrono::seconds(i)), CodeCheck::invalid);
    }
    EXPECT_EQ(check_code(slot, code, kT0 + 6s), CodeCheck::expired) << "the fifth cancelled the pairing";
}

TEST(RemotePairingCode, WrongCodesSpacedOverAMinuteNeverCancel) {
    PairingSlot slot;
    const std::string code = start(slot);
    // The failures fall at 0, 61, 122 and 183 s, so each has left the one-minute window before the
    // next arrives.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(check_code(slot, "wrong", kT0 + std::chrono::seconds(61 * i)), CodeCheck::invalid);
    }
    // Exactly 60 s after one failure that failure no longer counts.
    PairingSlot edge;
    const std::string edge_code = start(edge);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(check_code(edge, "wrong", kT0), CodeCheck::invalid);
    }
    // If the four failures at kT0 still counted, this would be the fifth and the right code would
    // be refused a second later.
    EXPECT_EQ(check_code(edge, "wrong", kT0 + 60s), CodeCheck::invalid);
    EXPECT_EQ(check_code(edge, edge_code, kT0 + 61s), CodeCheck::accepted);
    EXPECT_EQ(check_code(slot, code, kT0 + 250s), CodeCheck::accepted);
}

TEST(RemotePairingCode, ANewStartResetsCodeAndCount) {
    PairingSlot slot;
    const std::string first = start(slot);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(check_code(slot, "wrong", kT0), CodeCheck::invalid);
    }
    const std::string second = start(slot, kT0 + 1s);
    EXPECT_EQ(check_code(slot, first, kT0 + 2s), CodeCheck::invalid) << "the old code stops at once";
    // The old code above already counted as one failure on the new pairing; three more make four,
    // one short of cancelling. The four from before the restart must not be added.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(check_code(slot, "wrong", kT0 + 2s), CodeCheck::invalid);
    }
    EXPECT_EQ(check_code(slot, second, kT0 + 3s), CodeCheck::accepted) << "four failures on the new code";
    EXPECT_EQ(check_code(slot, "anything", kT0), CodeCheck::expired) << "nothing pending";
    // Case and length count.
    const std::string third = start(slot);
    std::string upper = third;
    for (auto& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(check_code(slot, third + " ", kT0), CodeCheck::invalid);
    // A code made of digits alone has no upper-case form and would be accepted, so that rare draw
    // is left out.
    if (upper != third) {
        EXPECT_EQ(check_code(slot, upper, kT0), CodeCheck::invalid);
    }
}

TEST(RemotePairingLink, EncodesTheNameAndJoinsTheAddresses) {
    const std::string fingerprint(64, 'f');
    // The name is escaped byte by byte in UTF-8, so "é" becomes %C3%A9, while the commas between
    // addresses stay plain. In the second link "-", "_", "." and "~" pass unescaped, and an empty
    // address list still leaves "a=" in place.
    EXPECT_EQ(
        remote::pairing_link(
            {"host-1", "Ana's Mac é", {"10.0.0.2", "192.168.1.9"}, 47631, fingerprint, "c0de"}),
        "lumenhaven-remote://pair?v=1&id=host-1&n=Ana%27s%20Mac%20%C3%A9&a=10.0.0.2,192.168.1.9&p=47631&f=" +
            fingerprint + "&c=c0de");
    EXPECT_EQ(remote::pairing_link({"h", "a-b_c.d~", {}, 47630, "f", "c"}),
              "lumenhaven-remote://pair?v=1&id=h&n=a-b_c.d~&a=&p=47630&f=f&c=c");
}

}  // namespace
