/*
 * Reads text fields of a JSON object and returns a success flag beside each value, so a caller can
 * read a whole record first and test the flags together.
 */
#include "steam_api/decode.h"

namespace steam_api::decode {

Field<std::string> text(const nlohmann::json& object, std::string_view key) {
    auto value = runtime::json::text_field(object, key);
    return value ? Field<std::string>{true, std::move(*value)} : Field<std::string>{false, {}};
}

Field<std::string> text_or(const nlohmann::json& object, std::string_view key, std::string fallback) {
    // Only an absent key takes the fallback; a present null goes on to text.
    if (!object.contains(key)) {
        return {true, std::move(fallback)};
    }
    return text(object, key);
}

Field<std::optional<std::string>> nullable_text(const nlohmann::json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return {true, std::nullopt};
    }
    // A value of another type fails the record instead of passing as none.
    if (!it->is_string()) {
        return {false, std::nullopt};
    }
    return {true, it->get<std::string>()};
}

}  // namespace steam_api::decode
