/*
 * Draws the bytes from the given source and turns them into hex, so 16 bytes give 32 digits; a
 * failed draw returns before any text is made.
 */
#include "remote/pairing/random.h"

#include <cstdint>
#include <vector>

#include "remote/digest.h"

namespace remote::pairing {

std::expected<std::string, runtime::RandomFailure> random_hex(std::size_t count,
                                                              const runtime::RandomSource& source) {
    std::vector<std::uint8_t> bytes(count);
    if (auto filled = source(bytes); !filled) {
        return std::unexpected(std::move(filled.error()));
    }
    return hex_lower(bytes);
}

}  // namespace remote::pairing
