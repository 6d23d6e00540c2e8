/*
 * Decides by its text alone whether a target may go to the opener, without looking at the file
 * system.
 */
#include "platform/opener.h"

namespace platform {

namespace {

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// RFC 3986: scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ":".
bool has_scheme(std::string_view target) {
    if (target.empty() || !is_alpha(target[0])) {
        return false;
    }
    for (std::size_t i = 1; i < target.size(); ++i) {
        const char c = target[i];
        if (c == ':') {
            return true;
        }
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return false;
}

}  // namespace

bool is_openable_target(std::string_view target) {
    if (target.empty() || target.front() == '-') {
        return false;
    }
    // Relative paths such as "docs/a.txt" match neither form.
    return target.front() == '/' || has_scheme(target);
}

}  // namespace platform
