#pragma once
// The subsystem's two hex helpers: fingerprints, stored token hashes, pairing codes and tokens are all
// lower-case hex.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace remote {

// Two lower-case digits per byte, in byte order; empty for empty input.
[[nodiscard]] std::string hex_lower(std::span<const std::uint8_t> bytes);
// SHA-256 of the bytes as 64 lower-case hex digits.
[[nodiscard]] std::string sha256_hex(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string sha256_hex(std::string_view text);

}  // namespace remote
