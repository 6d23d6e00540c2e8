#pragma once
// Strict base64 (standard alphabet, "=" padding): the form minisign writes and the updater's key setting
// uses.

#include <optional>
#include <string>
#include <string_view>

namespace updater {

// The decoded bytes, or nothing for any text that is not canonical base64: a length that is not a multiple
// of 4, a byte outside the alphabet (whitespace included), padding anywhere but at the end, or set bits in
// the unused low bits before the padding (so every byte string has exactly one accepted text).
[[nodiscard]] std::optional<std::string> decode_base64(std::string_view text);

}  // namespace updater
