/*
 * Prepares text for desktop notifications: file_uri percent-encodes a path byte by byte, and
 * escape_markup replaces markup characters with entities.
 */
#include "platform/notifier.h"

namespace platform {

namespace {

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string file_uri(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path.string()) {
        // Unsigned, because a negative char would give a negative index into kHex. Byte 0xC3
        // becomes "%C3", from digits 12 and 3.
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte)) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xFU];
        }
    }
    return uri;
}

std::string escape_markup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            // Each input character is read once, so the "&" of an added entity is not escaped
            // again.
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace platform
