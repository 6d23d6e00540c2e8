#pragma once
// Secure random bytes from the system's cryptographic source (OpenSSL's generator). A failure is reported,
// never papered over with weaker bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace runtime {

struct RandomFailure {
    // The generator's own error text.
    std::string detail;
};

[[nodiscard]] std::expected<void, RandomFailure> fill_random(std::span<std::uint8_t> out);

// A random version 4 UUID in its lower-case hyphenated form, 36 characters; a failing source is reported as
// fill_random reports it.
[[nodiscard]] std::expected<std::string, RandomFailure> new_uuid_v4();

template <std::size_t N>
[[nodiscard]] std::expected<std::array<std::uint8_t, N>, RandomFailure> random_bytes() {
    std::array<std::uint8_t, N> bytes{};
    if (auto filled = fill_random(bytes); !filled) {
        return std::unexpected(std::move(filled.error()));
    }
    return bytes;
}

}  // namespace runtime
