#pragma once
// Hexadecimal text: the one encoder of bytes and numbers as hex digits, and the reading of one digit.

#include <cstdint>
#include <span>
#include <string>

namespace runtime::hex {

enum class Case { lower, upper };

// Two digits per byte, most significant first.
[[nodiscard]] std::string encode(std::span<const std::uint8_t> bytes, Case letters = Case::lower);
// Appends the two digits of one byte.
void append(std::string& out, std::uint8_t byte, Case letters = Case::lower);
// The 16 digits of a 64-bit value, zero-padded, most significant first.
[[nodiscard]] std::string encode_u64(std::uint64_t value, Case letters = Case::lower);

// The value of one hexadecimal digit of either case; -1 for any other character.
[[nodiscard]] int digit_value(char c);
[[nodiscard]] inline bool is_digit(char c) {
    return digit_value(c) >= 0;
}

}  // namespace runtime::hex
