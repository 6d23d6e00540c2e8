/*
 * Turns bytes and 64-bit numbers into hex text and reads single digits back; both encoders build
 * on append(), which fixes the digit order.
 */
#include "runtime/text/hex.h"

namespace runtime::hex {

namespace {

constexpr char kLower[] = "0123456789abcdef";
constexpr char kUpper[] = "0123456789ABCDEF";

}  // namespace

void append(std::string& out, std::uint8_t byte, Case letters) {
    const char* digits = letters == Case::lower ? kLower : kUpper;
    // The high half goes first: 0xAF gives 10 and 15, so "af".
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
}

std::string encode(std::span<const std::uint8_t> bytes, Case letters) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        append(out, byte, letters);
    }
    return out;
}

std::string encode_u64(std::uint64_t value, Case letters) {
    std::string out;
    out.reserve(16);
    // Takes the top byte first, whatever the machine's byte order; the cast keeps only the lowest
    // eight bits after each shift.
    for (int shift = 56; shift >= 0; shift -= 8) {
        append(out, static_cast<std::uint8_t>(value >> shift), letters);
    }
    return out;
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace runtime::hex
