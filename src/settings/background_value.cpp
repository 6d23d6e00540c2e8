/*
 * Recognises setting values that name a custom background and gives back the file name inside
 * them. The prefix is removed first, then the part before the first dot must pass the UUID check
 * and the part after it must match a listed extension. The result is a view into the given value,
 * so it lives no longer than that text.
 */
#include "settings/background_value.h"

#include <algorithm>

#include "runtime/text/hex.h"

namespace settings {

namespace {

bool is_hyphenated(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23: 32 digits and 4
        // hyphens make 36.
        const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen_place ? text[i] != '-' : !runtime::hex::is_digit(text[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool is_uuid_text(std::string_view text) {
    if (text.size() == 32) {
        return std::all_of(text.begin(), text.end(), runtime::hex::is_digit);
    }
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        return is_hyphenated(text.substr(1, 36));
    }
    constexpr std::string_view kUrn = "urn:uuid:";
    if (text.starts_with(kUrn)) {
        return is_hyphenated(text.substr(kUrn.size()));
    }
    return is_hyphenated(text);
}

std::optional<std::string_view> custom_background_name(std::string_view value) {
    if (!value.starts_with(kCustomBackgroundPrefix)) {
        return std::nullopt;
    }
    const std::string_view name = value.substr(kCustomBackgroundPrefix.size());
    const auto dot = name.find('.');
    if (dot == std::string_view::npos || !is_uuid_text(name.substr(0, dot))) {
        return std::nullopt;
    }
    // Holds everything after the first dot, so "tar.png" fails as a whole; the comparison is
    // case-sensitive.
    const std::string_view extension = name.substr(dot + 1);
    if (std::find(kBackgroundExtensions.begin(), kBackgroundExtensions.end(), extension) ==
        kBackgroundExtensions.end()) {
        return std::nullopt;
    }
    return name;
}

}  // namespace settings
