#include "runtime/text/unicode_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "runtime/text/unicode.h"

namespace runtime::unicode {

std::string to_lower_full(std::string_view text) {
    bool ascii = true;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        return to_lower_ascii(text);
    }
    const std::string valid = decode_lossy(text);
    // The root locale gives the language-neutral mapping: no Turkish dotless i, but final sigma applies.
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace runtime::unicode
