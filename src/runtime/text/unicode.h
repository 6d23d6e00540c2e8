#pragma once
// Text helpers shared by modules that reshape outside input. Every function takes UTF-8 bytes; bytes that
// are not valid UTF-8 never count as white space.

#include <cstddef>
#include <string>
#include <string_view>

namespace runtime::unicode {

// Unicode's White_Space property (not the C locale's isspace).
[[nodiscard]] bool is_white_space(char32_t code_point);

[[nodiscard]] std::string_view trim(std::string_view text);
[[nodiscard]] std::string_view trim_start(std::string_view text);
[[nodiscard]] std::string_view trim_end(std::string_view text);

[[nodiscard]] bool is_valid_utf8(std::string_view bytes);
// Whether `byte` continues a UTF-8 character (10xxxxxx) rather than starting one.
[[nodiscard]] constexpr bool is_continuation_byte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}
// The first `count` characters (code points) of valid UTF-8 text; all of it when it has no more.
[[nodiscard]] std::string_view first_characters(std::string_view text, std::size_t count);
// Valid UTF-8 unchanged; each maximal invalid subsequence becomes one U+FFFD.
[[nodiscard]] std::string decode_lossy(std::string_view bytes);

[[nodiscard]] bool iequals_ascii(std::string_view a, std::string_view b);
[[nodiscard]] std::string to_lower_ascii(std::string_view text);

}  // namespace runtime::unicode
