/*
 * Converts lighting themes and their enums to and from text and JSON. Enum values double as
 * indexes into the name tables, so both directions depend on the tables following the enumerators'
 * order. Reading a theme goes from text to a JSON value, then to its separate fields, then to a
 * Theme, and the first problem met is returned as a message. Reading checks types and names only;
 * colour syntax, the number of colours and the brightness limit of 100 are left to theme_is_valid.
 */
#include "lighting/theme.h"

#include <nlohmann/json.hpp>

#include "lighting/json_read.h"
#include "runtime/text/hex.h"
#include "runtime/text/json.h"

namespace lighting {

namespace {

using json_read::join;
using json_read::read_name;

// Matches the exact text, case included, and turns the position into the enum value, so
// enumerators must count up from 0 without gaps.
template <class Enum, std::size_t N>
std::optional<Enum> from_name(const std::array<std::string_view, N>& names, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) {
            return static_cast<Enum>(i);
        }
    }
    return std::nullopt;
}

// Reads the four fields from their values; `vividness` may be null (absent).
std::expected<Theme, std::string> read_fields(const nlohmann::json& effect, const nlohmann::json& colors,
                                              const nlohmann::json& brightness,
                                              const nlohmann::json* vividness) {
    Theme theme;
    auto read_effect = read_name<Effect>(effect, kEffectNames, "effect");
    if (!read_effect) {
        return std::unexpected(read_effect.error());
    }
    theme.effect = *read_effect;
    if (!colors.is_array()) {
        return std::unexpected("colors: expected an array of strings");
    }
    for (const auto& color : colors) {
        if (!color.is_string()) {
            return std::unexpected("colors: expected an array of strings");
        }
        theme.colors.push_back(color.get<std::string>());
    }
    // The full byte range is accepted here, so a brightness of 150 reads without error and is
    // turned down only by theme_is_valid.
    auto read_brightness = runtime::json::as_integer<std::uint8_t>(brightness);
    if (!read_brightness) {
        return std::unexpected("brightness: expected an integer from 0 to 255");
    }
    theme.brightness = *read_brightness;
    // An explicit null counts as absent, and the theme then keeps its default vividness.
    if (vividness != nullptr && !vividness->is_null()) {
        auto read_vividness = read_name<Vividness>(*vividness, kVividnessNames, "vividness");
        if (!read_vividness) {
            return std::unexpected(read_vividness.error());
        }
        theme.vividness = *read_vividness;
    }
    return theme;
}

}  // namespace

std::string_view name(Effect effect) {
    // at() throws std::out_of_range for an enum value beyond the table instead of reading past it.
    return kEffectNames.at(static_cast<std::size_t>(effect));
}
std::string_view name(Vividness vividness) {
    return kVividnessNames.at(static_cast<std::size_t>(vividness));
}
std::string_view name(LightingSource source) {
    return kSourceNames.at(static_cast<std::size_t>(source));
}

std::optional<Effect> effect_from_name(std::string_view text) {
    return from_name<Effect>(kEffectNames, text);
}
std::optional<Vividness> vividness_from_name(std::string_view text) {
    return from_name<Vividness>(kVividnessNames, text);
}
std::optional<LightingSource> source_from_name(std::string_view text) {
    return from_name<LightingSource>(kSourceNames, text);
}

std::optional<Rgb> parse_hex_color(std::string_view text) {
    // The length test comes first so that the indexes below, 6 at the highest, stay inside the
    // text.
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    std::array<std::uint8_t, 3> channels{};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = runtime::hex::digit_value(text[1 + 2 * i]);
        const int low = runtime::hex::digit_value(text[2 + 2 * i]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // Each pair of digits makes one channel: "#ff8000" gives 15 * 16 + 15 = 255, then 8 * 16 +
        // 0 = 128, then 0.
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Rgb{channels[0], channels[1], channels[2]};
}

// Valid means one to three colours, each written as # and six hex digits, and a brightness from 0
// to 100.
bool theme_is_valid(const Theme& theme) {
    if (theme.colors.empty() || theme.colors.size() > 3) {
        return false;
    }
    for (const auto& color : theme.colors) {
        if (!parse_hex_color(color)) {
            return false;
        }
    }
    return theme.brightness <= 100;
}

std::expected<Theme, std::string> theme_from_json(const nlohmann::json& value) {
    // The order must match the structured binding below, which takes the fields by position.
    static constexpr std::array<std::string_view, 4> kKeys{"effect", "colors", "brightness", "vividness"};
    const auto fields = json_read::record_fields(value, kKeys, 3, "a theme");
    if (!fields) {
        return std::unexpected(fields.error());
    }
    const auto& [effect, colors, brightness, vividness] = *fields;
    // The first three pointers are dereferenced unchecked, relying on record_fields to fail when a
    // required key is missing. vividness stays a pointer because it may be null.
    return read_fields(*effect, *colors, *brightness, vividness);
}

std::expected<Theme, std::string> theme_from_json_text(std::string_view text) {
    // Repeated keys are refused because otherwise one of the two values would be dropped silently.
    auto value = runtime::json::parse(text, runtime::json::Duplicates::refuse);
    if (!value) {
        return std::unexpected("not JSON, or a key is repeated");
    }
    return theme_from_json(*value);
}

// The ordered object writes its keys in the order they are added here. An unset vividness is left
// out, which theme_from_json reads back as absent.
nlohmann::ordered_json theme_to_json(const Theme& theme) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["effect"] = name(theme.effect);
    out["colors"] = theme.colors;
    out["brightness"] = theme.brightness;
    if (theme.vividness) {
        out["vividness"] = name(*theme.vividness);
    }
    return out;
}

void json_write_opt_theme_entry(nlohmann::ordered_json& object, std::string_view key,
                                const std::optional<Theme>& theme) {
    // A missing theme is written as an explicit null, so the key is present either way.
    object[std::string(key)] = theme ? theme_to_json(*theme) : nlohmann::ordered_json(nullptr);
}

}  // namespace lighting
