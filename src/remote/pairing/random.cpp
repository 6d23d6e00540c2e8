#include "remote/pairing/random.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "remote/digest.h"
#include "runtime/crypto/random.h"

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

}  // namespace remote::pairing
