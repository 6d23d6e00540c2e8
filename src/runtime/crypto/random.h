#pragma once
// Secure random bytes from the system's cryptographic source (OpenSSL's generator). A failure is reported,
// never papered over with weaker bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

namespace runtime {

struct RandomFailure {
    // The generator's own error text.
    std::string detail;
};

[[nodiscard]] std::expected<void, RandomFailure> fill_random(std::span<std::uint8_t> out);

// Where a secret's bytes come from: fill_random, unless the owner of the secret was given another.
using RandomSource = std::function<std::expected<void, RandomFailure>(std::span<std::uint8_t> out)>;

// A random version 4 UUID in its lower-case hyphenated form, 36 characters; a failing source is reported as
// it reports it.
[[nodiscard]] std::expected<std::string, RandomFailure> new_uuid_v4(const RandomSource& source = fill_random);

template <std::size_t N>
[[nodiscard]] std::expected<std::array<std::uint8_t, N>, RandomFailure> random_bytes() {
    std::array<std::uint8_t, N> bytes{};
    if (auto filled = fill_random(bytes); !filled) {
        return std::unexpected(std::move(filled.error()));
    }
    return bytes;
}

}  // namespace runtime
