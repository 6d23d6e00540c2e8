/*
 * Writes bytes as lower-case hex and hashes bytes or text with SHA-256, the text overload passing
 * its bytes to the other one.
 */
#include "remote/digest.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include <openssl/sha.h>

#include "runtime/text/hex.h"

namespace remote {

std::string hex_lower(std::span<const std::uint8_t> bytes) {
    return runtime::hex::encode(bytes, runtime::hex::Case::lower);
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
    // One-shot SHA-256 over memory cannot fail short of a broken library.
    if (SHA256(bytes.data(), bytes.size(), digest.data()) == nullptr) {
        std::fputs("sha-256 failed\n", stderr);
        std::abort();
    }
    return hex_lower(digest);
}

std::string sha256_hex(std::string_view text) {
    // The view's length decides what is hashed: no terminating NUL is added, and an embedded one
    // counts.
    return sha256_hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace remote
