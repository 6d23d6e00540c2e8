// Feeds arbitrary bytes to the KeyValues reader, the manifest reader built on it and the LastPlayed scan.
// (The library-list reader returns std::expected, which clang 14 cannot compile against libstdc++ 12.)
// Besides crashes and sanitizer reports it checks the reader's promise that everything it hands out is
// valid UTF-8 (the JSON writer relies on it).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/text/unicode.h"
#include "steam_local/keyvalues.h"
#include "steam_local/last_played.h"
#include "steam_local/manifest.h"

namespace {

void check_tree(const std::vector<steam_local::keyvalues::Entry>& entries) {
    for (const auto& e : entries) {
        if (!runtime::unicode::is_valid_utf8(e.key)) {
            std::abort();
        }
        if (const auto* object = e.value.as_object()) {
            check_tree(*object);
        } else if (!runtime::unicode::is_valid_utf8(*e.value.as_text())) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto parsed = steam_local::keyvalues::parse(text); parsed.ok()) {
        check_tree(parsed.entries);
    }
    if (const auto game = steam_local::game_from_manifest(text)) {
        if (game->fully_installed != ((game->state_flags & steam_local::kStateFullyInstalled) != 0)) {
            std::abort();
        }
    }
    (void)steam_local::last_played_in_text(text);
    (void)steam_local::manifest_app_id(text);
    return 0;
}
