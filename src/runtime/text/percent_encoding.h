#pragma once
// Percent-encoding as URLs and HTML forms use it. Two styles differ in which bytes pass through and in how a
// space is written; decoding never fails: a "%" without two hexadecimal digits after it stays as it is, so
// a reader sees what was sent. Everything works on bytes; callers that need valid UTF-8 check it themselves.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace runtime::percent_encoding {

// A URL component: A-Z a-z 0-9 - . _ ~ kept, every other byte %XX (upper-case hex digits).
[[nodiscard]] std::string encode_component(std::string_view value);
// application/x-www-form-urlencoded: A-Z a-z 0-9 * - . _ kept, space as "+", every other byte %XX.
[[nodiscard]] std::string encode_form(std::string_view value);

// Every well-formed %XX becomes its byte; "+" stays "+".
[[nodiscard]] std::string decode_component(std::string_view text);
// As decode_component, and "+" reads as a space.
[[nodiscard]] std::string decode_form(std::string_view text);

using Pairs = std::vector<std::pair<std::string, std::string>>;
// Whether "a&&b" holds an empty pair between its two "&": a recorder keeps it to show exactly what came,
// a reader of a form skips it.
enum class EmptyPieces { skip, keep };
// Splits a form-encoded text at "&", and each piece at its first "=" (none: the value is empty), both sides
// read by decode_form; the pairs in the order given, a name given twice standing twice.
[[nodiscard]] Pairs decode_form_pairs(std::string_view text, EmptyPieces empty_pieces);

}  // namespace runtime::percent_encoding
