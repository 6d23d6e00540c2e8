/*
 * Reads a file whole through the platform layer and drops the reason for a failure, leaving
 * callers text or none.
 */
#include "steam_local/file_text.h"

#include "platform/blocking.h"
#include "platform/regular_file.h"

namespace steam_local {

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    platform::blocking::check("library scan file read");
    auto text = platform::read_regular_file(path);
    if (!text) {
        return std::nullopt;
    }
    return std::move(*text);
}

}  // namespace steam_local
