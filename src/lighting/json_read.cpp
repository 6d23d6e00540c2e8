/*
 * Reads single text and integer values for the record readers, and reports a wrong type as an
 * error that starts with the field's name.
 */
#include "lighting/json_read.h"

#include "runtime/text/json.h"

namespace lighting::json_read {

// Written out instead of chained operator+, which trips g++ 12's false -Warray-bounds.
std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto part : parts) {
        out.append(part);
    }
    return out;
}

std::expected<std::string, std::string> read_text(const nlohmann::json& value, std::string_view field) {
    // Tested first because get<std::string> throws on another type; a number is refused, not
    // turned into text.
    if (!value.is_string()) {
        return std::unexpected(join({field, ": expected a string"}));
    }
    return value.get<std::string>();
}

std::expected<std::uint32_t, std::string> read_u32(const nlohmann::json& value, std::string_view field) {
    if (auto number = runtime::json::as_integer<std::uint32_t>(value)) {
        return *number;
    }
    return std::unexpected(join({field, ": expected an integer from 0 to 4294967295"}));
}

}  // namespace lighting::json_read
