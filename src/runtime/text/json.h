#pragma once
// JSON helpers over nlohmann/json: parsing that can refuse repeated keys, strict integer reads, and output
// that never throws on text that is not valid UTF-8.

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace runtime::json {

enum class Duplicates { refuse, keep_last };

// nullopt for text that is not JSON, or (with Duplicates::refuse) an object that repeats a key.
[[nodiscard]] std::optional<nlohmann::json> parse(std::string_view text,
                                                  Duplicates duplicates = Duplicates::refuse);
[[nodiscard]] std::optional<nlohmann::ordered_json> parse_ordered(std::string_view text,
                                                                  Duplicates duplicates = Duplicates::refuse);

// As parse, but only a repeat of one of `keys` refuses the text; any other repeated key keeps its last value.
[[nodiscard]] std::optional<nlohmann::json> parse_refusing_repeats_of(std::string_view text,
                                                                      std::span<const std::string_view> keys);

// Compact text; invalid UTF-8 in strings becomes U+FFFD instead of throwing.
[[nodiscard]] std::string dump(const nlohmann::json& value);
[[nodiscard]] std::string dump(const nlohmann::ordered_json& value);

// The value, or JSON null when there is none.
template <class T>
[[nodiscard]] nlohmann::ordered_json or_null(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// An integer that fits T exactly. Floats (1999.0 too), booleans, strings and out-of-range values are refused.
// A JSON array of `write(item)` for each of `items`, in their order.
template <class Range, class Write>
[[nodiscard]] nlohmann::ordered_json array_of(const Range& items, Write&& write) {
    auto out = nlohmann::ordered_json::array();
    for (const auto& item : items) {
        out.push_back(write(item));
    }
    return out;
}

template <std::integral T, class Json>
[[nodiscard]] std::optional<T> as_integer(const Json& value) {
    if (!value.is_number_integer()) {
        return std::nullopt;
    }
    if (value.is_number_unsigned()) {
        const auto n = value.template get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            return std::nullopt;
        }
        return static_cast<T>(n);
    }
    const auto n = value.template get<std::int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
        if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<T>::max()) {
            return std::nullopt;
        }
    } else {
        if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<T>(n);
}

// The text under `key` of an object; none when the key is absent or holds anything but text.
[[nodiscard]] std::optional<std::string> text_field(const nlohmann::json& object, std::string_view key);

// The integer under `key` of an object, read as as_integer reads it; none when the key is absent.
template <std::integral T>
[[nodiscard]] std::optional<T> integer_field(const nlohmann::json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return std::nullopt;
    }
    return as_integer<T>(*it);
}

}  // namespace runtime::json
