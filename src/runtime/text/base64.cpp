/*
 * Decodes base64 four characters at a time through a lookup table built at compile time. Each
 * group becomes a 24-bit number whose top bytes are written out, fewer when the last group is
 * padded. The first bad character ends the work with nullopt, and empty text gives an empty
 * string.
 */
#include "runtime/text/base64.h"

#include <array>
#include <cstdint>

namespace runtime {

namespace {

// Real digits are 0 to 63, so this value cannot collide with one.
constexpr std::uint8_t kNotADigit = 0xFF;

constexpr std::array<std::uint8_t, 256> digit_value_table() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kNotADigit);
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr auto kDigitValues = digit_value_table();

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        // Padding only at the very end: "xx==" or "xxx=".
        std::size_t padding = 0;
        if (last && text[at + 3] == '=') {
            padding = text[at + 2] == '=' ? 2 : 1;
        }
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // Padding shifts in zeros, keeping the real digits at the top of the 24 bits. Any
            // other "=" reaches the table and is refused.
            if (i >= 4 - padding) {
                group <<= 6;
                continue;
            }
            const std::uint8_t value = kDigitValues[static_cast<unsigned char>(text[at + i])];
            if (value == kNotADigit) {
                return std::nullopt;
            }
            group = (group << 6) | value;
        }
        // The bits that no output byte carries must be zero.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>((group >> 16) & 0xFF));
        if (padding < 2) {
            out.push_back(static_cast<char>((group >> 8) & 0xFF));
        }
        if (padding < 1) {
            out.push_back(static_cast<char>(group & 0xFF));
        }
    }
    return out;
}

}  // namespace runtime
