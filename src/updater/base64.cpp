#include "updater/base64.h"

#include <array>
#include <cstdint>

namespace updater {

// A small decoder of our own rather than EVP_DecodeBlock: OpenSSL skips surrounding whitespace, counts the
// padding as output bytes and does not refuse non-canonical trailing bits, while signatures must decode to
// exactly one byte string of exactly the expected length.

namespace {

constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> kTable{};
    kTable.fill(kInvalid);
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        kTable[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return kTable;
}

constexpr auto kTable = make_table();

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    const std::size_t data_chars = text.size() - padding;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int bit_count = 0;
    for (std::size_t i = 0; i < data_chars; ++i) {
        const std::uint8_t value = kTable[static_cast<unsigned char>(text[i])];
        if (value == kInvalid) {
            return std::nullopt;
        }
        bits = (bits << 6) | value;
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            out.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
        }
    }
    // Leftover bits (2 before "==", 4 before "=") must be zero; a group of one data character cannot exist.
    if (padding > 0 && (data_chars % 4 == 1 || (bits & ((1U << bit_count) - 1)) != 0)) {
        return std::nullopt;
    }
    if (padding == 2 && data_chars % 4 != 2) {
        return std::nullopt;
    }
    if (padding == 1 && data_chars % 4 != 3) {
        return std::nullopt;
    }
    return out;
}

}  // namespace updater
