// Feeds arbitrary text to the strict base64 reader (the remote server's, the updater's and the PEM
// reader's). Besides crashes and sanitizer reports it checks strictness: whatever it accepts must be the
// canonical encoding of what it decoded, so a text has at most one meaning.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/text/base64.h"

namespace {

std::string encode(std::string_view bytes) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::array<std::uint32_t, 3> b{};
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        for (std::size_t k = 0; k < n; ++k) {
            b[k] = static_cast<std::uint8_t>(bytes[i + k]);
        }
        const std::uint32_t v = (b[0] << 16U) | (b[1] << 8U) | b[2];
        for (std::size_t k = 0; k < 4; ++k) {
            out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 0x3FU] : '=';
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = runtime::decode_base64(text);
    if (decoded && encode(*decoded) != text) {
        std::abort();
    }
    return 0;
}
