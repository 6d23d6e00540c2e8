#pragma once
// The LastPlayed time of an app manifest, found by a line scan of the raw text rather than by the
// KeyValues reader: the first line whose text (after leading white space) starts with "LastPlayed" in
// double quotes decides, even when its value is broken.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace steam_local {

// None when the text is not valid UTF-8, has no such line, or that line's value is not a strict signed
// 64-bit decimal.
[[nodiscard]] std::optional<std::int64_t> last_played_in_text(std::string_view text);

// The same over a file; a read failure gives none.
[[nodiscard]] std::optional<std::int64_t> manifest_last_played(const std::filesystem::path& manifest);

}  // namespace steam_local
