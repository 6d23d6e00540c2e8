/*
 * Turns bytes into percent-encoded text and back, with one shared loop for each direction. The
 * public functions differ in what they hand to that loop: encoding takes a test for the bytes to
 * keep and a flag for the space, decoding a flag for the plus. Form pairs are split on the raw
 * text first and decoded piece by piece afterwards.
 */
#include "runtime/text/percent_encoding.h"

#include "runtime/text/hex.h"

namespace runtime::percent_encoding {

namespace {

bool is_alnum_ascii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

template <typename Keep>
std::string encode(std::string_view value, bool space_as_plus, Keep keep) {
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out.push_back(ch);
        } else if (c == ' ' && space_as_plus) {
            out.push_back('+');
        } else {
            // Works on single bytes, so a character of several bytes gets several escapes: "é" (C3
            // A9) becomes %C3%A9.
            out.push_back('%');
            hex::append(out, c, hex::Case::upper);
        }
    }
    return out;
}

std::string decode(std::string_view text, bool plus_as_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+' && plus_as_space) {
            out.push_back(' ');
            continue;
        }
        // In "%41" the sign is at 0 and 0 + 2 < 3 holds; "%4" fails the test and is copied as it
        // stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex::digit_value(text[i + 1]);
            const int low = hex::digit_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%4A" gives 4 * 16 + 10 = 74, the letter J. The result is not read again:
                // "%2541" becomes "%41", and "%2B" gives a plus even in a form.
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

std::string encode_component(std::string_view value) {
    return encode(value, false, [](unsigned char c) {
        return is_alnum_ascii(c) || c == '-' || c == '.' || c == '_' || c == '~';
    });
}

std::string encode_form(std::string_view value) {
    return encode(value, true, [](unsigned char c) {
        return is_alnum_ascii(c) || c == '*' || c == '-' || c == '.' || c == '_';
    });
}

std::string decode_component(std::string_view text) {
    return decode(text, false);
}

std::string decode_form(std::string_view text) {
    return decode(text, true);
}

Pairs decode_form_pairs(std::string_view text, EmptyPieces empty_pieces) {
    Pairs pairs;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const auto piece = text.substr(0, amp);
        if (!piece.empty() || empty_pieces == EmptyPieces::keep) {
            const auto eq = piece.find('=');
            // Decoding after the split keeps an escaped "&" or "=" inside its name or value.
            pairs.emplace_back(decode_form(piece.substr(0, eq)), eq == std::string_view::npos
                                                                     ? std::string()
                                                                     : decode_form(piece.substr(eq + 1)));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        // A trailing "&" leaves nothing to read, so "a&" gives one pair even with
        // EmptyPieces::keep.
        text.remove_prefix(amp + 1);
    }
    return pairs;
}

}  // namespace runtime::percent_encoding
