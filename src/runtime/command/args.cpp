/*
 * Turns one JSON value into a typed input, or into a text saying why it does not fit. The typed
 * readers check the JSON kind before they convert, so nothing is coerced: the string "5" is no u32
 * and the number 1 is no boolean. The refusals name the offending value through one shared helper,
 * and Invocation adds the command and key around them.
 */
#include "runtime/command/args.h"

#include "runtime/text/json.h"

namespace runtime::args {

std::string describe(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "integer `" + runtime::json::dump(value) + "`";
        case nlohmann::json::value_t::number_float:
            return "floating point `" + runtime::json::dump(value) + "`";
        case nlohmann::json::value_t::string:
            return "string " + runtime::json::dump(value);
        case nlohmann::json::value_t::array:
            return "sequence";
        default:
            return "map";
    }
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
    return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

Read<std::string> text(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::unexpected(invalid_type(value, "a string"));
    }
    return value.get<std::string>();
}

Read<bool> boolean(const nlohmann::json& value) {
    if (!value.is_boolean()) {
        return std::unexpected(invalid_type(value, "a boolean"));
    }
    return value.get<bool>();
}

Read<std::uint32_t> u32(const nlohmann::json& value) {
    // 1.0 is stored as a float and so fails here as a wrong type; -1 passes this check and fails
    // the range below as "invalid value: integer `-1`, expected u32".
    if (!value.is_number_integer()) {
        return std::unexpected(invalid_type(value, "u32"));
    }
    if (const auto n = runtime::json::as_integer<std::uint32_t>(value)) {
        return *n;
    }
    return std::unexpected("invalid value: " + describe(value) + ", expected u32");
}

Read<std::vector<std::uint32_t>> u32_list(const nlohmann::json& value) {
    if (!value.is_array()) {
        return std::unexpected(invalid_type(value, "a sequence"));
    }
    std::vector<std::uint32_t> out;
    out.reserve(value.size());
    // The first bad element refuses the whole list, with that element's own text and no position;
    // an empty array gives an empty list.
    for (const auto& element : value) {
        auto n = u32(element);
        if (!n) {
            return std::unexpected(std::move(n.error()));
        }
        out.push_back(*n);
    }
    return out;
}

Read<nlohmann::json> any(const nlohmann::json& value) {
    return value;
}

// With the names a and b, a given x reads: unknown variant `x`, expected one of `a`, `b`.
std::string unknown_variant(std::string_view given, std::span<const std::string_view> names) {
    std::string out = "unknown variant `" + std::string(given) + "`, expected one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        out += (i == 0 ? "`" : ", `") + std::string(names[i]) + "`";
    }
    return out;
}

}  // namespace runtime::args
