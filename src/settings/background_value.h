#pragma once
// The form of a theme_background value that names a custom background: "custom:" + a UUID text + "." + an
// image extension. The settings rule checks it; the backgrounds module finds the file by it.

#include <array>
#include <optional>
#include <string_view>

namespace settings {

inline constexpr std::string_view kCustomBackgroundPrefix = "custom:";
// The extensions a custom background file may have, exactly as the value spells them.
inline constexpr std::array<std::string_view, 4> kBackgroundExtensions = {"png", "jpg", "jpeg", "webp"};

// True for the text forms of a UUID: 32 hex digits, hyphenated 8-4-4-4-12, the hyphenated form in braces,
// or "urn:uuid:" and the hyphenated form; hex digits in either case.
[[nodiscard]] bool is_uuid_text(std::string_view text);

// The file name after "custom:" when `value` has the prefix and the rest is a UUID text, a dot and exactly
// one of kBackgroundExtensions (split at the first dot); none otherwise. The UUID check keeps the name a
// plain file name, so joining it to the background folder can never leave that folder.
[[nodiscard]] std::optional<std::string_view> custom_background_name(std::string_view value);

}  // namespace settings
