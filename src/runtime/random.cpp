#include "runtime/random.h"

#include <climits>

#include <openssl/err.h>
#include <openssl/rand.h>

namespace runtime {

std::expected<void, RandomFailure> fill_random(std::span<std::uint8_t> out) {
    // RAND_bytes takes an int length; larger requests go in pieces.
    while (!out.empty()) {
        const std::size_t piece = std::min<std::size_t>(out.size(), INT_MAX);
        if (RAND_bytes(out.data(), static_cast<int>(piece)) != 1) {
            std::array<char, 256> text{};
            ERR_error_string_n(ERR_get_error(), text.data(), text.size());
            return std::unexpected(RandomFailure{text.data()});
        }
        out = out.subspan(piece);
    }
    return {};
}

}  // namespace runtime
