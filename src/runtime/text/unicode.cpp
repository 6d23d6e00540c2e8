/*
 * Validates, repairs, trims and shortens UTF-8 text, and compares or lowers its ASCII letters.
 * Validation, repair and trimming all step through the text with one decoder, which reports a code
 * point or an invalid mark together with the bytes to skip, so they agree on what counts as a
 * character. The trimming and shortening functions return views into the caller's text, which must
 * outlive them.
 */
#include "runtime/text/unicode.h"

#include <cstdint>
#include <cstring>

namespace runtime::unicode {
namespace {

// Lies above U+10FFFF, the last code point, so no decoded character can equal it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

struct Decoded {
    char32_t code_point;  // kInvalid for an invalid subsequence
    std::size_t length;   // bytes consumed; for an invalid one, its maximal subpart (at least 1)
};

// Decodes one code point at `i` following the Unicode rule of maximal subparts, so that a bad sequence
// yields exactly one replacement however many of its leading bytes looked right.
Decoded decode_one(std::string_view s, std::size_t i) {
    // The caller must keep i below s.size(). The returned length is at least 1, so loops that add
    // it to their position end.
    const auto b0 = static_cast<std::uint8_t>(s[i]);
    if (b0 < 0x80) {
        return {b0, 1};
    }
    std::size_t need = 0;
    char32_t cp = 0;
    // Bounds for the next continuation byte. Some lead bytes narrow them for the second byte: E0
    // and F0 to refuse overlong forms, ED to refuse surrogates, F4 to refuse values above
    // U+10FFFF.
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) {
            lo = 0xA0;
        } else if (b0 == 0xED) {
            hi = 0x9F;
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) {
            lo = 0x90;
        } else if (b0 == 0xF4) {
            hi = 0x8F;
        }
    } else {
        // A stray continuation byte, C0, C1 or F5 and above cannot start a character.
        return {kInvalid, 1};
    }
    std::size_t len = 1;
    for (std::size_t k = 0; k < need; ++k) {
        if (i + len >= s.size()) {
            return {kInvalid, len};
        }
        const auto b = static_cast<std::uint8_t>(s[i + len]);
        if (b < lo || b > hi) {
            // The offending byte is not consumed, as it may start a character itself: E2 82 41
            // gives an invalid length of 2, and 41 is then read as "A".
            return {kInvalid, len};
        }
        // Each continuation byte adds six bits. For E2 82 AC, cp goes from 2 to 2 * 64 + 2 = 130,
        // then to 130 * 64 + 44 = 8364, which is U+20AC.
        cp = (cp << 6) | (b & 0x3F);
        ++len;
        // The narrowed bounds apply to the second byte alone.
        lo = 0x80;
        hi = 0xBF;
    }
    return {cp, len};
}

}  // namespace

std::string_view first_characters(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_continuation_byte(text[i])) {
            // Cuts where the character after the last wanted one starts, so the continuation bytes
            // of the last one stay in. A count of 0 gives an empty view.
            if (seen == count) {
                return text.substr(0, i);
            }
            ++seen;
        }
    }
    return text;
}

bool is_white_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trim_start(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const Decoded d = decode_one(text, i);
        if (d.code_point == kInvalid || !is_white_space(d.code_point)) {
            break;
        }
        i += d.length;
    }
    return text.substr(i);
}

// Scans forward from the start, because the decoder cannot step backwards. Text that is all white
// space leaves end at 0 and gives an empty view.
std::string_view trim_end(std::string_view text) {
    std::size_t end = 0;  // end of the last character that is not white space
    std::size_t i = 0;
    while (i < text.size()) {
        const Decoded d = decode_one(text, i);
        i += d.length;
        if (d.code_point == kInvalid || !is_white_space(d.code_point)) {
            end = i;
        }
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        // Runs of ASCII, the usual case, eight bytes at a time.
        std::uint64_t word = 0;
        if (i + sizeof word <= bytes.size()) {
            std::memcpy(&word, bytes.data() + i, sizeof word);
            // Tests the top bit of all eight bytes at once, which is clear in ASCII, so byte order
            // does not matter. A word with any other byte, or a tail under eight bytes, goes
            // through the decoder.
            if ((word & 0x8080808080808080ULL) == 0) {
                i += sizeof word;
                continue;
            }
        }
        const Decoded d = decode_one(bytes, i);
        if (d.code_point == kInvalid) {
            return false;
        }
        i += d.length;
    }
    return true;
}

std::string decode_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Decoded d = decode_one(bytes, i);
        if (d.code_point == kInvalid) {
            // The UTF-8 bytes of U+FFFD. One bad byte can grow to three, so the result may outgrow
            // the reserved size.
            out += "\xEF\xBF\xBD";
        } else {
            out.append(bytes.substr(i, d.length));
        }
        i += d.length;
    }
    return out;
}

namespace {
// Bytes of 0x80 and above pass unchanged, so multi-byte characters stay intact and "É" does not
// match "é" in the comparison below.
constexpr char lower_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool iequals_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower_ascii(a[i]) != lower_ascii(b[i])) {
            return false;
        }
    }
    return true;
}

std::string to_lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = lower_ascii(c);
    }
    return out;
}

}  // namespace runtime::unicode
