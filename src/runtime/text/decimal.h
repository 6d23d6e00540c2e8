#pragma once
// Strict decimal integers from outside text (Steam's files, store replies): an optional sign, one or more
// ASCII digits and nothing else. std::from_chars refuses a leading "+" and strtoll accepts white space and
// trailing junk, so neither is used on its own.

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace runtime {

// "+" is always allowed, "-" only for signed types; no white space; overflow fails.
template <std::integral T>
[[nodiscard]] std::optional<T> parse_decimal(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    if (negative && std::is_unsigned_v<T>) {
        return std::nullopt;
    }
    // With a minus the sign goes to from_chars, which handles the most negative value exactly.
    const std::string_view source = negative ? text : digits;
    T value{};
    const auto [end, ec] = std::from_chars(source.data(), source.data() + source.size(), value);
    if (ec != std::errc{} || end != source.data() + source.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace runtime
