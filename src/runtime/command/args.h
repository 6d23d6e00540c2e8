#pragma once
// Readers that turn one JSON argument into a typed input. Each gives the value or the inner message of the
// framework's invalid-arguments text ("invalid type: string \"true\", expected a boolean").

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace runtime::args {

template <class T>
using Read = std::expected<T, std::string>;

// How a JSON value is named in reader messages: null, boolean `true`, integer `5`, floating point `1.5`,
// string "x", sequence, map.
[[nodiscard]] std::string describe(const nlohmann::json& value);
[[nodiscard]] std::string invalid_type(const nlohmann::json& value, std::string_view expected);

[[nodiscard]] Read<std::string> text(const nlohmann::json& value);
[[nodiscard]] Read<bool> boolean(const nlohmann::json& value);
// 0 to 4294967295 from a JSON integer; negative, fractional (1.0 too) and larger numbers fail.
[[nodiscard]] Read<std::uint32_t> u32(const nlohmann::json& value);
[[nodiscard]] Read<std::vector<std::uint32_t>> u32_list(const nlohmann::json& value);
[[nodiscard]] Read<nlohmann::json> any(const nlohmann::json& value);

// One name of an enumeration; names compare byte for byte and are listed in declaration order.
template <class E>
using EnumNames = std::span<const std::pair<std::string_view, E>>;

[[nodiscard]] std::string unknown_variant(std::string_view given, std::span<const std::string_view> names);

template <class E>
[[nodiscard]] Read<E> enumeration(const nlohmann::json& value, EnumNames<E> names) {
    std::vector<std::string_view> listed;
    listed.reserve(names.size());
    for (const auto& [name, e] : names) {
        listed.push_back(name);
    }
    if (!value.is_string()) {
        return std::unexpected(invalid_type(value, "variant identifier"));
    }
    const auto& given = value.get_ref<const std::string&>();
    for (const auto& [name, e] : names) {
        if (given == name) {
            return e;
        }
    }
    return std::unexpected(unknown_variant(given, listed));
}

}  // namespace runtime::args
