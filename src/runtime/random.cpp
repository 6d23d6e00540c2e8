#include "runtime/random.h"

#include <climits>

#include <openssl/rand.h>

#include "runtime/openssl_error.h"

namespace runtime {

std::expected<void, RandomFailure> fill_random(std::span<std::uint8_t> out) {
    // RAND_bytes takes an int length; larger requests go in pieces.
    while (!out.empty()) {
        const std::size_t piece = std::min<std::size_t>(out.size(), INT_MAX);
        if (RAND_bytes(out.data(), static_cast<int>(piece)) != 1) {
            return std::unexpected(RandomFailure{openssl::last_error("RAND_bytes failed")});
        }
        out = out.subspan(piece);
    }
    return {};
}

}  // namespace runtime
