// Signature checks against real minisign output: a table of genuine and tampered signatures, and the strict
// base64 underneath.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "context/updater_key.h"
#include "runtime/text/base64.h"
#include "support/fake_updater.h"
#include "updater/minisign.h"

namespace {

using test_support::base64_of;
using test_support::updater_fixture;
using Kind = updater::UpdaterError::Kind;

// The search resumes behind the inserted text. When "\n" becomes "\r\n", resuming at the match
// itself would find the new "\n" again and never end. `from` must not be empty, since an empty
// text matches everywhere.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The signature file with its line `index` (0-based) replaced.
std::string with_line(const std::string& file, std::size_t index, const std::string& line) {
    // Each line of `file`, the last one too, must end in a line break, because `start` moves on
    // from the one found. An index past the last line gives an unchanged copy.
    std::string out;
    std::size_t start = 0;
    for (std::size_t i = 0; start < file.size(); ++i) {
        const std::size_t end = file.find('\n', start);
        out += i == index ? line : file.substr(start, end - start);
        out += '\n';
        start = end + 1;
    }
    return out;
}

// The signature has two layers of base64: the whole text of the .minisig file is encoded once
// more, around the lines that are base64 themselves. Rows can therefore damage either layer.
struct Case {
    const char* name;
    std::string signature_base64;
    std::string artifact;
    std::optional<Kind> expected;  // nothing: verifies
};

// The error kind matters as much as the refusal: a malformed file, a foreign key, a changed
// artifact and a changed comment are reported as different kinds.
TEST(Signature, GenuineSignaturesVerifyAndEveryTamperingIsRefusedForItsReason) {
    const std::string key = base64_of(updater_fixture("test.pub"));
    const std::string artifact = updater_fixture("artifact.bin");
    const std::string prehashed = updater_fixture("artifact.bin.minisig");
    const std::string legacy = updater_fixture("artifact.bin.legacy.minisig");
    // An empty fixture would make the byte flip below index outside the text and the truncation
    // wrap round.
    ASSERT_FALSE(artifact.empty());
    // The row with the edited comment only tests something if the genuine comment differs from its
    // 9.9.9.
    ASSERT_NE(prehashed.find("trusted comment: lumenhaven 0.7.0"), std::string::npos);

    std::string flipped = artifact;
    // Flipping one bit always changes the byte and keeps the length, so only the content can give
    // it away.
    flipped[flipped.size() / 2] ^= 0x01;
    std::string line2_bad_alg = prehashed;
    // "RUT" starts the base64 of "ED" + key id; "RXT" decodes to "Et" with the same key id after it.
    line2_bad_alg.replace(line2_bad_alg.find("\nRUT") + 1, 3, "RXT");

    // Several damaged rows are still valid base64 and must fail on length or structure: 40
    // characters decode to 30 bytes, the short signature line to 15 and the short global signature
    // to 16, where a signature alone takes 64. The edited comment gets its own kind because the
    // artifact's signature still matches and only the global signature covers the comment.
    const std::vector<Case> cases = {
        {"prehashed ED", base64_of(prehashed), artifact, std::nullopt},
        {"legacy Ed", base64_of(legacy), artifact, std::nullopt},
        {"CRLF lines", base64_of(replace_all(prehashed, "\n", "\r\n")), artifact, std::nullopt},
        {"one flipped byte, ED", base64_of(prehashed), flipped, Kind::signature_mismatch},
        {"one flipped byte, Ed", base64_of(legacy), flipped, Kind::signature_mismatch},
        {"truncated artifact", base64_of(prehashed), artifact.substr(0, artifact.size() - 1),
         Kind::signature_mismatch},
        {"edited trusted comment", base64_of(with_line(prehashed, 2, "trusted comment: lumenhaven 9.9.9")),
         artifact, Kind::comment_mismatch},
        {"another key", base64_of(updater_fixture("artifact.bin.other.minisig")), artifact, Kind::wrong_key},
        {"garbage base64", "not*base64!", artifact, Kind::signature_invalid},
        {"truncated base64", base64_of(prehashed).substr(0, 40), artifact, Kind::signature_invalid},
        {"outer base64 with a line break", base64_of(prehashed).insert(76, "\n"), artifact,
         Kind::signature_invalid},
        {"signature line cut short", base64_of(with_line(prehashed, 1, "RUTGOBRmHygav1rfav7p")), artifact,
         Kind::signature_invalid},
        {"global signature cut short", base64_of(with_line(prehashed, 3, "WYdwK4efq9nHBNyArPA7Dg==")),
         artifact, Kind::signature_invalid},
        {"unknown algorithm", base64_of(line2_bad_alg), artifact, Kind::signature_invalid},
        {"no trusted comment prefix", base64_of(with_line(prehashed, 2, "lumenhaven 0.7.0")), artifact,
         Kind::signature_invalid},
        {"extra line", base64_of(prehashed + "extra\n"), artifact, Kind::signature_invalid},
        {"empty", "", artifact, Kind::signature_invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto verified = updater::minisign::verify_artifact(key, c.signature_base64, c.artifact);
        if (!c.expected) {
            EXPECT_TRUE(verified) << updater::error_message(verified.error());
        } else {
            // error() is only valid on a failed result, so an unexpected success ends the test
            // here.
            ASSERT_FALSE(verified);
            EXPECT_EQ(verified.error().kind, *c.expected) << updater::error_message(verified.error());
        }
    }
}

TEST(Signature, PublicKeysParseOnlyFromAWellFormedKeyFile) {
    const auto test_key = updater::minisign::parse_public_key(base64_of(updater_fixture("test.pub")));
    ASSERT_TRUE(test_key);
    // The key id is printed big-endian in the comment line and stored little-endian in the key line.
    const std::string comment = updater_fixture("test.pub").substr(0, updater_fixture("test.pub").find('\n'));
    // Sixteen hex digits for eight bytes, plus the terminating zero.
    char printed[17] = {};
    for (int i = 0; i < 8; ++i) {
        // Index 7 - i reverses the byte order: key_id[7] is printed first and key_id[0] last. Size
        // 3 leaves room for two digits and a zero, which the next pair overwrites; the last zero
        // lands in printed[16].
        std::snprintf(printed + 2 * i, 3, "%02X", test_key->key_id[7 - i]);
    }
    EXPECT_TRUE(comment.ends_with(printed)) << comment;

    // The release key compiled into the program is a well-formed key, and not the test key.
    const auto release = updater::minisign::parse_public_key(context::kUpdaterPubkey);
    ASSERT_TRUE(release);
    EXPECT_NE(release->key_id, test_key->key_id);
    // 152 characters are 38 whole groups of four, as padded base64 requires.
    EXPECT_EQ(context::kUpdaterPubkey.size(), 152U);

    // Everything after the first line break, which is the key line with its own line end.
    const std::string key_line =
        updater_fixture("test.pub").substr(updater_fixture("test.pub").find('\n') + 1);
    // The third key line has the full 56 characters, or 42 bytes, so its length is right and the
    // algorithm mark is what must be refused: "ED" is accepted in a signature but not in a public
    // key.
    for (const std::string& bad : {
             std::string("untrusted comment: minisign public key\n"),   // no key line
             "untrusted comment: x\n" + key_line.substr(0, 40) + "\n",  // short key
             std::string(
                 "untrusted comment: x\nRUTGOBRmHygav5Byclj74PPakeLdQ2N/UsahO5zE6XcneUX0xaAbihG8\n"),  // "ED"
         }) {
        EXPECT_FALSE(updater::minisign::parse_public_key(base64_of(bad))) << bad;
    }
    // Four characters are a valid length, so this fails on the alphabet of the outer base64,
    // before there is a key file to look at.
    EXPECT_FALSE(updater::minisign::parse_public_key("%%%%"));
    // CRLF key files are accepted.
    EXPECT_TRUE(updater::minisign::parse_public_key(
        base64_of(replace_all(updater_fixture("test.pub"), "\n", "\r\n"))));
}

// Canonical means that one byte sequence has exactly one accepted text. In "Zg==" the g is 32,
// binary 100000, and its low four bits are unused zeros; the h in "Zh==" is 33, which sets one of
// them. A lenient decoder would read both as "f".
TEST(Base64, DecodesOnlyCanonicalText) {
    struct Row {
        const char* text;
        std::optional<std::string> bytes;
    };
    // An empty text decodes to an empty string, a success that differs from nullopt, the sign of a
    // refusal.
    const Row rows[] = {
        {"", std::string()},
        {"Zg==", std::string("f")},
        {"Zm8=", std::string("fo")},
        {"Zm9v", std::string("foo")},
        {"Zm9vYmFy", std::string("foobar")},
        {"+/+/", std::string("\xfb\xff\xbf")},
        {"Zh==", std::nullopt},      // non-zero bits under the padding
        {"Zm9=", std::nullopt},      // same, one "="
        {"Zg=", std::nullopt},       // length not a multiple of 4
        {"Zg", std::nullopt},        // padding missing
        {"Z===", std::nullopt},      // a lone character cannot make a byte
        {"Zg==Zg==", std::nullopt},  // padding in the middle
        {" Zm9v", std::nullopt},
        {"Zm9v\n", std::nullopt},
        {"Zm-v", std::nullopt},  // URL-safe alphabet
        {"====", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(runtime::decode_base64(row.text), row.bytes);
    }
    // Bytes of every value survive the round trip through the test encoder.
    std::string all(256, '\0');
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int i = 0; i < 256; ++i) {
        all[static_cast<std::size_t>(i)] = static_cast<char>(i);
    }
    // Lengths 1, 2 and 3 give two, one and no padding characters, 0 gives an empty text, and 256
    // is the length that brings in every byte value.
    for (std::size_t n : {0U, 1U, 2U, 3U, 100U, 256U}) {
        EXPECT_EQ(runtime::decode_base64(base64_of(all.substr(0, n))), all.substr(0, n));
    }
}

}  // namespace
