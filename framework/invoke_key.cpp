/*
 * Makes the invoke key by encoding random bytes as Z85 text, and compares keys. The 16 bytes form
 * four whole groups, so the length test in z85_encode never rejects them.
 */
#include "framework/invoke_key.h"

#include <array>

#include "runtime/crypto/random.h"

namespace framework {
namespace {

constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

}  // namespace

std::string z85_encode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 4 != 0) {
        return {};
    }
    std::string out;
    out.reserve(bytes.size() / 4 * 5);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                              (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
        std::array<char, 5> group{};
        // Remainders come lowest digit first, so the group fills from its end: bytes 0, 0, 0, 86
        // give 86 % 85 = 1, then 1, then zeros, hence "00011". Five digits suffice because 85^5
        // exceeds 2^32.
        for (int k = 4; k >= 0; --k) {
            group[static_cast<std::size_t>(k)] = kZ85Alphabet[value % 85];
            value /= 85;
        }
        out.append(group.data(), group.size());
    }
    return out;
}

std::expected<std::string, std::string> make_invoke_key() {
    const auto bytes = runtime::random_bytes<16>();
    if (!bytes) {
        return std::unexpected("secure random source failed: " + bytes.error().detail);
    }
    return z85_encode(*bytes);
}

bool same_key(std::string_view expected, std::string_view given) {
    // An empty expected key matches nothing, not even an empty given one.
    if (expected.empty() || expected.size() != given.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // A bit that differs anywhere stays set in diff to the end.
        diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
    }
    return diff == 0;
}

}  // namespace framework
