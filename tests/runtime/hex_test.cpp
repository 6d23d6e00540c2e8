// Hexadecimal text: bytes and numbers to digits in either case, and one digit back to its value.
#include "runtime/text/hex.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace hex = runtime::hex;

TEST(Hex, EncodesBytesInEitherCase) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string_view lower;
        std::string_view upper;
    };
    // No bytes give an empty text. The pair 0x0F, 0xF0 would expose a dropped leading zero or
    // swapped digits within a byte, as 0ff0 would then read differently.
    const Case cases[] = {
        {{}, "", ""},
        {{0x00}, "00", "00"},
        {{0x0F, 0xF0}, "0ff0", "0FF0"},
        {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, "0123456789abcdef", "0123456789ABCDEF"},
        {{0xFF, 0x7F, 0x80}, "ff7f80", "FF7F80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex::encode(c.bytes), c.lower);
        EXPECT_EQ(hex::encode(c.bytes, hex::Case::upper), c.upper);
        // Starts with a character of its own, because append() has to extend the text and not
        // replace it: 0x0F and 0xF0 turn "%" into "%0FF0".
        std::string appended = "%";
        for (const auto byte : c.bytes) {
            hex::append(appended, byte, hex::Case::upper);
        }
        EXPECT_EQ(appended, "%" + std::string(c.upper));
    }
}

TEST(Hex, EncodesA64BitValueAsSixteenDigitsMostSignificantFirst) {
    struct Case {
        std::uint64_t value;
        std::string_view text;
    };
    // Small values keep their leading zeros, so the text has 16 digits for any value.
    for (const auto& c : {Case{0, "0000000000000000"}, Case{1, "0000000000000001"},
                          Case{0x0123456789abcdefULL, "0123456789abcdef"},
                          Case{0xF000000000000000ULL, "f000000000000000"}, Case{~0ULL, "ffffffffffffffff"}}) {
        EXPECT_EQ(hex::encode_u64(c.value), c.text);
    }
    // Three digits of value, so thirteen zeros stand before ABC.
    EXPECT_EQ(hex::encode_u64(0xABCULL, hex::Case::upper), "0000000000000ABC");
}

TEST(Hex, DigitValueOfEveryDigitAndNothingElse) {
    const std::string_view digits = "0123456789abcdef";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        EXPECT_EQ(hex::digit_value(digits[i]), static_cast<int>(i));
        // std::toupper is defined for values of unsigned char, hence the cast. It leaves 0 to 9 as
        // they are.
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(digits[i])));
        EXPECT_EQ(hex::digit_value(upper), static_cast<int>(i));
        EXPECT_TRUE(hex::is_digit(upper));
    }
    // Mostly the direct neighbours of the valid ranges: '/' and ':' enclose 0 to 9, '@' and 'G'
    // enclose A to F, and '`' and 'g' enclose a to f. '\xFF' is negative where char is signed.
    for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xFF'}) {
        EXPECT_EQ(hex::digit_value(c), -1) << static_cast<int>(c);
        EXPECT_FALSE(hex::is_digit(c));
    }
}

}  // namespace
