#pragma once
// Unicode case mapping. Kept apart from runtime/unicode.h because it needs ICU's tables.

#include <string>
#include <string_view>

namespace runtime::unicode {

// Full lower-case mapping by Unicode's rules (one code point may become several, final sigma included),
// independent of the process locale. Input that is not valid UTF-8 is decoded lossily first.
[[nodiscard]] std::string to_lower_full(std::string_view text);

}  // namespace runtime::unicode
