// Feeds arbitrary bytes to the binary KeyValues reader (achievement schemas and unlock times). Besides
// crashes and sanitizer reports it checks what the reader promises: keys and texts are valid UTF-8, each
// map's keys are unique and in byte order, and no map is deeper than the limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "remote/achievements/keyvalues.h"
#include "runtime/text/unicode.h"

namespace {

void check_map(const remote::achievements::KvMap& map, int depth) {
    if (depth > remote::achievements::kMaxKvDepth) {
        std::abort();
    }
    for (std::size_t i = 0; i < map.entries.size(); ++i) {
        const auto& entry = map.entries[i];
        if (!runtime::unicode::is_valid_utf8(entry.key) || (i > 0 && !(map.entries[i - 1].key < entry.key))) {
            std::abort();
        }
        if (const auto* nested = entry.value.as_map()) {
            check_map(*nested, depth + 1);
        } else if (const auto* text = entry.value.as_string();
                   text != nullptr && !runtime::unicode::is_valid_utf8(*text)) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t pos = 0;
    if (const auto map = remote::achievements::parse_kv(bytes, pos, 0)) {
        if (pos > size) {
            std::abort();
        }
        check_map(*map, 0);
    }
    return 0;
}
