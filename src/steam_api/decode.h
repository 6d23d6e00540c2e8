#pragma once
// Field readers for reply records: a listed key must have exactly its listed
// type. Integers come only from JSON integers that fit (1999.0 and -1 are
// refused for unsigned fields); null is accepted only where a reader says so.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "runtime/text/json.h"

namespace steam_api::decode {

// A decoded field: `ok` false fails the record.
template <class T>
struct Field {
    bool ok = true;
    T value{};
};

// Required text.
[[nodiscard]] Field<std::string> text(const nlohmann::json& object, std::string_view key);
// Text, or `fallback` when absent; null fails.
[[nodiscard]] Field<std::string> text_or(const nlohmann::json& object, std::string_view key,
                                         std::string fallback);
// Optional text: absent and null both give none.
[[nodiscard]] Field<std::optional<std::string>> nullable_text(const nlohmann::json& object,
                                                              std::string_view key);

// Required integer of type T.
template <class T>
[[nodiscard]] Field<T> integer(const nlohmann::json& object, std::string_view key) {
    const auto value = runtime::json::integer_field<T>(object, key);
    return value ? Field<T>{true, *value} : Field<T>{false, {}};
}

// Integer of type T, or `fallback` when absent; null fails.
template <class T>
[[nodiscard]] Field<T> integer_or(const nlohmann::json& object, std::string_view key, T fallback) {
    if (!object.contains(key)) {
        return {true, fallback};
    }
    return integer<T>(object, key);
}

}  // namespace steam_api::decode
