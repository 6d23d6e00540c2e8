#include "runtime/text/json_writer.h"

#include <nlohmann/json.hpp>

#include "runtime/text/hex.h"
#include "runtime/text/json.h"
#include "runtime/text/unicode.h"

namespace runtime::json {
namespace {

// The named escape nlohmann writes for `c`; an empty view for any other byte.
std::string_view named_escape(unsigned char c) {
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
            return {};
    }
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
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out_.append(text.substr(plain_from, i - plain_from));
        if (const std::string_view named = named_escape(c); !named.empty()) {
            out_ += named;
        } else {
            out_ += "\\u00";
            hex::append(out_, c);
        }
        plain_from = i + 1;
    }
    out_.append(text.substr(plain_from));
    out_ += '"';
}

}  // namespace runtime::json
