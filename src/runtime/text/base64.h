#pragma once
// Strict standard base64 (RFC 4648 alphabet): the canonical "=" padding is required and stray bits in the
// last character are refused, so every text has at most one meaning. The one base64 reader of the program.

#include <optional>
#include <string>
#include <string_view>

namespace runtime {

// The decoded bytes, or nothing for any text that is not canonical base64: a length that is not a multiple
// of 4, a byte outside the alphabet (whitespace included), padding anywhere but at the end, or set bits in
// the unused low bits before the padding.
[[nodiscard]] std::optional<std::string> decode_base64(std::string_view text);

}  // namespace runtime
