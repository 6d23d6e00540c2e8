/*
 * Finds a window's settings by label and parses a strict three-part version text.
 */
#include "context/app_context.h"

#include <charconv>

namespace context {

const WindowConfig* AppContext::window(std::string_view label) const {
    for (const auto& w : windows) {
        if (w.label == label) {
            // Points into the windows vector, so it is valid only while that vector is neither
            // changed nor moved from. With duplicate labels the first wins.
            return &w;
        }
    }
    return nullptr;
}

std::optional<SemVer> parse_semver(std::string_view text) {
    std::uint64_t parts[3] = {};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at == end || *at != '.') {
                return std::nullopt;
            }
            ++at;
        }
        // Signs, empty parts and numbers beyond 64 bits fail here; leading zeros pass, so "01.2.3"
        // equals 1.2.3.
        const auto [next, error] = std::from_chars(at, end, parts[i]);
        if (error != std::errc() || next == at) {
            return std::nullopt;
        }
        at = next;
    }
    // Rejects leftovers such as the "-beta" in "1.2.3-beta".
    if (at != end) {
        return std::nullopt;
    }
    return SemVer{parts[0], parts[1], parts[2]};
}

}  // namespace context
