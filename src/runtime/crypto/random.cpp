/*
 * Fills buffers from OpenSSL's generator and shapes 16 bytes from a given source into UUID text.
 */
#include "runtime/crypto/random.h"

#include <climits>

#include <openssl/rand.h>

#include "runtime/crypto/openssl_error.h"
#include "runtime/text/hex.h"

namespace runtime {

// An empty span succeeds without a call. After a failure, earlier pieces may already be filled, so
// the buffer must not be used.
std::expected<void, RandomFailure> fill_random(std::span<std::uint8_t> out) {
    // RAND_bytes takes an int length; larger requests go in pieces.
    while (!out.empty()) {
        // A request for 3,000,000,000 bytes takes two rounds, of 2,147,483,647 and 852,516,353.
        const std::size_t piece = std::min<std::size_t>(out.size(), INT_MAX);
        if (RAND_bytes(out.data(), static_cast<int>(piece)) != 1) {
            return std::unexpected(RandomFailure{openssl::last_error("RAND_bytes failed")});
        }
        out = out.subspan(piece);
    }
    return {};
}

std::expected<std::string, RandomFailure> new_uuid_v4(const RandomSource& source) {
    std::array<std::uint8_t, 16> bytes{};
    if (auto filled = source(bytes); !filled) {
        return std::unexpected(std::move(filled.error()));
    }
    // The masks keep the random low bits: 0xFF becomes 0x4F here and 0xBF below.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before these bytes group the digits 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        hex::append(text, bytes[i]);
    }
    return text;
}

}  // namespace runtime
