/*
 * Takes the oldest code from OpenSSL's per-thread queue, discards the rest, and formats that code
 * into a fixed buffer.
 */
#include "runtime/crypto/openssl_error.h"

#include <array>

#include <openssl/err.h>

namespace runtime::openssl {

std::string last_error(const char* fallback) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return fallback;
    }
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return text.data();
}

}  // namespace runtime::openssl
