#pragma once
// Strict standard base64 (RFC 4648 alphabet): the canonical "=" padding is required and stray bits in the
// last character are refused, so every text has at most one meaning.

#include <optional>
#include <string>
#include <string_view>

namespace remote::server {

[[nodiscard]] std::optional<std::string> decode_base64_strict(std::string_view text);

}  // namespace remote::server
