#include "runtime/json_writer.h"

#include <nlohmann/json.hpp>

#include "runtime/json.h"
#include "runtime/unicode.h"

namespace runtime::json {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// The escape nlohmann writes for `c`, or an empty view when the byte stands for itself.
std::string_view escape_of(unsigned char c, char (&spelled)[7]) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\f':
            return "\\f";
        case '\r':
            return "\\r";
        default:
            break;
    }
    if (c >= 0x20) {
        return {};
    }
    spelled[0] = '\\';
    spelled[1] = 'u';
    spelled[2] = '0';
    spelled[3] = '0';
    spelled[4] = hex_digits[c >> 4];
    spelled[5] = hex_digits[c & 0xF];
    return {spelled, 6};
}

}  // namespace

void Writer::string(std::string_view text) {
    separate();
    if (!unicode::is_valid_utf8(text)) {
        // Rare (names from outside files); the library's own replacement keeps the bytes identical.
        out_ += dump(nlohmann::json(nlohmann::json::string_t(text)));
        return;
    }
    out_ += '"';
    std::size_t plain_from = 0;
    char spelled[7];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view escape = escape_of(static_cast<unsigned char>(text[i]), spelled);
        if (escape.empty()) {
            continue;
        }
        out_.append(text.substr(plain_from, i - plain_from));
        out_ += escape;
        plain_from = i + 1;
    }
    out_.append(text.substr(plain_from));
    out_ += '"';
}

}  // namespace runtime::json
