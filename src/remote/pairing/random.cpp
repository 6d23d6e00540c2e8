#include "remote/pairing/random.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "remote/digest.h"
#include "runtime/random.h"

namespace remote::pairing {

namespace {

// The source is asked for at most this many bytes at a time.
constexpr std::size_t kMaxDraw = 256;

void fill_or_abort(std::span<std::uint8_t> out) {
    for (std::size_t done = 0; done < out.size(); done += kMaxDraw) {
        const std::size_t piece = std::min(kMaxDraw, out.size() - done);
        if (!runtime::fill_random(out.subspan(done, piece))) {
            std::fputs("system random source\n", stderr);
            std::abort();
        }
    }
}

}  // namespace

std::string random_hex(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    fill_or_abort(bytes);
    return hex_lower(bytes);
}

std::string new_uuid() {
    std::array<std::uint8_t, 16> bytes{};
    fill_or_abort(bytes);
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    const std::string hex = hex_lower(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20);
}

}  // namespace remote::pairing
