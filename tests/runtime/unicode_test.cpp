/*
 * Checks the UTF-8 text helpers through tables of literal bytes and expected results: trimming,
 * lossy decoding with validation, counting by character, and ASCII-only case handling. Non-ASCII
 * text is spelled as byte escapes, so the expectations do not depend on the source file's
 * encoding. The tests share no state and may run in any order.
 */
#include "runtime/text/unicode.h"

#include <gtest/gtest.h>

namespace {

namespace unicode = runtime::unicode;

TEST(UnicodeTrim, UsesUnicodeWhiteSpace) {
    struct Case {
        std::string input, trimmed, start_trimmed, end_trimmed;
    };
    const std::string nbsp = "\xC2\xA0", ideographic = "\xE3\x80\x80", en_quad = "\xE2\x80\x80",
                      zwsp = "\xE2\x80\x8B", next_line = "\xC2\x85";
    // Columns after the input are the results of trim, trim_start and trim_end. Inner white space
    // stays, and an input of nothing but white space becomes empty from either end.
    const std::vector<Case> cases = {
        {"", "", "", ""},
        {"  a b  ", "a b", "a b  ", "  a b"},
        {"\t\n\v\f\r x \r\n", "x", "x \r\n", "\t\n\v\f\r x"},
        {nbsp + "Half-Life" + ideographic, "Half-Life", "Half-Life" + ideographic, nbsp + "Half-Life"},
        {en_quad + next_line + "a" + next_line, "a", "a" + next_line, en_quad + next_line + "a"},
        // U+200B is not White_Space.
        {zwsp + "a" + zwsp, zwsp + "a" + zwsp, zwsp + "a" + zwsp, zwsp + "a" + zwsp},
        // Invalid bytes are never white space, and a trailing space after them still goes.
        {"\xFF \xFF ", "\xFF \xFF", "\xFF \xFF ", "\xFF \xFF"},
        {" " + nbsp + ideographic, "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unicode::trim(c.input), c.trimmed) << c.input;
        EXPECT_EQ(unicode::trim_start(c.input), c.start_trimmed) << c.input;
        EXPECT_EQ(unicode::trim_end(c.input), c.end_trimmed) << c.input;
    }
}

TEST(UnicodeLossy, OneReplacementPerMaximalInvalidSubsequence) {
    // U+FFFD, the replacement character, in its three UTF-8 bytes.
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string input, expected;
    };
    // A cut-off but so far valid prefix counts once; a byte that can neither start nor continue a
    // sequence counts by itself. In the last case F1 80 80 breaks off at E1, E1 80 breaks off at
    // C0, and C0 is never valid: three replacements for six bytes. Literals are split before "a"
    // or "b" because a hex escape would swallow those letters as further digits.
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xC3", r},
        {"\xE2\x82", r},  // truncated three-byte sequence: one replacement
        {"\xE2\x82"
         "a",
         r + "a"},
        {"\xF0\x9F\x8E", r},                  // truncated four-byte sequence
        {"\xC0\xAF", r + r},                  // overlong lead byte, then a lone continuation
        {"\xED\xA0\x80", r + r + r},          // surrogate: ED A0 is not a valid pair
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\x80\x80", r + r},
        {"\xE0\x80\xAF", r + r + r},
        {"\xF1\x80\x80\xE1\x80\xC0", r + r + r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unicode::decode_lossy(c.input), c.expected) << testing::PrintToString(c.input);
        // Valid input passes through unchanged and invalid input gains a replacement, so equality
        // with the expected text doubles as the validity verdict.
        EXPECT_EQ(unicode::is_valid_utf8(c.input), c.input == c.expected) << testing::PrintToString(c.input);
    }
}

TEST(UnicodeCharacters, TheFirstCountStopsOnlyBeforeACharacter) {
    // Two, three and four bytes long, so three characters of the mixed text below span nine bytes.
    const std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC", emoji = "\xF0\x9F\x8E\xAE";
    struct Case {
        std::string text;
        std::size_t count;
        std::string first;
    };
    const std::vector<Case> cases = {
        {"", 3, ""},
        {"abc", 0, ""},
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 9, "abc"},
        // Counted in characters, never cut inside one, whatever its length in bytes.
        {e_acute + euro + emoji + "x", 1, e_acute},
        {e_acute + euro + emoji + "x", 2, e_acute + euro},
        {e_acute + euro + emoji + "x", 3, e_acute + euro + emoji},
        {"a" + emoji, 1, "a"},
        {emoji + emoji, 4, emoji + emoji},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unicode::first_characters(c.text, c.count), c.first) << c.text << " " << c.count;
    }
    // Only 10xxxxxx continues a character: ASCII and every lead byte start one.
    for (const char byte : {'\x00', 'a', '\x7F', '\xC3', '\xE2', '\xF0', '\xFF'}) {
        EXPECT_FALSE(unicode::is_continuation_byte(byte)) << int(static_cast<unsigned char>(byte));
    }
    // Both ends of the continuation range, 0x80 and 0xBF, and one value between.
    for (const char byte : {'\x80', '\xA9', '\xBF'}) {
        EXPECT_TRUE(unicode::is_continuation_byte(byte)) << int(static_cast<unsigned char>(byte));
    }
}

TEST(UnicodeAscii, CaseInsensitiveCompareTouchesOnlyAscii) {
    EXPECT_TRUE(unicode::iequals_ascii("Added_At", "added_at"));
    EXPECT_FALSE(unicode::iequals_ascii("added_at", "added_at "));
    // The second bytes, 0x89 and 0xA9, differ only by 0x20, just as ASCII cases do, so folding
    // that bit without checking for a letter would make them equal.
    EXPECT_FALSE(unicode::iequals_ascii("\xC3\x89", "\xC3\xA9"));  // É vs é stay different
    EXPECT_EQ(unicode::to_lower_ascii("PNG.JpEg\xC3\x89"), "png.jpeg\xC3\x89");
}

}  // namespace
