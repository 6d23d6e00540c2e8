#pragma once
// What the lighting records' JSON readers share: every record reads from an object (keys required in the
// record's order, other keys ignored) or from an array of its values in that order, and all of them word
// their errors alike.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lighting::json_read {

[[nodiscard]] std::string join(std::initializer_list<std::string_view> parts);

// The record's values in key order; nullptr for an optional value left out.
template <std::size_t N>
using Fields = std::array<const nlohmann::json*, N>;

// Finds the values of `keys` in an object, or takes them from an array of `required` to N elements. The
// keys after the first `required` may be absent (the caller reads null and absent alike).
template <std::size_t N>
[[nodiscard]] std::expected<Fields<N>, std::string> record_fields(const nlohmann::json& value,
                                                                  const std::array<std::string_view, N>& keys,
                                                                  std::size_t required,
                                                                  std::string_view record) {
    Fields<N> fields{};
    if (value.is_array()) {
        if (value.size() < required || value.size() > N) {
            const auto expected = required == N ? std::to_string(N)
                                                : join({std::to_string(required), " or ", std::to_string(N)});
            return std::unexpected(join(
                {"invalid length ", std::to_string(value.size()), ", expected ", expected, " elements"}));
        }
        for (std::size_t i = 0; i < value.size(); ++i) {
            fields[i] = &value[i];
        }
        return fields;
    }
    if (!value.is_object()) {
        return std::unexpected(join({"expected ", record, " object"}));
    }
    for (std::size_t i = 0; i < N; ++i) {
        const auto it = value.find(keys[i]);
        if (it != value.end()) {
            fields[i] = &*it;
        } else if (i < required) {
            return std::unexpected(join({"missing field `", keys[i], "`"}));
        }
    }
    return fields;
}

// "`a`, `b` or `c`", for an error that lists the allowed names.
template <std::size_t N>
[[nodiscard]] std::string expected_names(const std::array<std::string_view, N>& names) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        out += (i == 0 ? "`" : i + 1 == N ? " or `" : ", `");
        out += names[i];
        out += "`";
    }
    return out;
}

// The enumeration member whose name equals the JSON string exactly.
template <class Enum, std::size_t N>
[[nodiscard]] std::expected<Enum, std::string> read_name(const nlohmann::json& value,
                                                         const std::array<std::string_view, N>& names,
                                                         std::string_view field) {
    if (!value.is_string()) {
        return std::unexpected(join({field, ": expected a string"}));
    }
    const auto& text = value.get_ref<const std::string&>();
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) {
            return static_cast<Enum>(i);
        }
    }
    return std::unexpected(
        join({field, ": unknown variant `", text, "`, expected one of ", expected_names(names)}));
}

[[nodiscard]] std::expected<std::string, std::string> read_text(const nlohmann::json& value,
                                                                std::string_view field);
// A JSON integer from 0 to 4294967295; decimals (1.0 too) are refused.
[[nodiscard]] std::expected<std::uint32_t, std::string> read_u32(const nlohmann::json& value,
                                                                 std::string_view field);

}  // namespace lighting::json_read
