#pragma once
// The lighting vocabulary that the settings store and the lighting commands share: colour texts, effects,
// vividness, device families and the Theme record with its JSON form.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace lighting {

enum class Effect : std::uint8_t { static_color, breathing, cycle, gradient, sync, wallpaper };
enum class Vividness : std::uint8_t { subtle, balanced, vivid };
enum class LightingSource : std::uint8_t { icue, aura, chroma, govee, dualsense };

// JSON names, indexed by the enumerations above.
inline constexpr std::array<std::string_view, 6> kEffectNames{"static",   "breathing", "cycle",
                                                              "gradient", "sync",      "wallpaper"};
inline constexpr std::array<std::string_view, 3> kVividnessNames{"subtle", "balanced", "vivid"};
inline constexpr std::array<std::string_view, 5> kSourceNames{"icue", "aura", "chroma", "govee", "dualsense"};

[[nodiscard]] std::string_view name(Effect effect);
[[nodiscard]] std::string_view name(Vividness vividness);
[[nodiscard]] std::string_view name(LightingSource source);
// The member whose name equals the text exactly; none otherwise.
[[nodiscard]] std::optional<Effect> effect_from_name(std::string_view text);
[[nodiscard]] std::optional<Vividness> vividness_from_name(std::string_view text);
[[nodiscard]] std::optional<LightingSource> source_from_name(std::string_view text);

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// "#" and exactly six hexadecimal digits in either case; nothing else (no sign, no spaces).
[[nodiscard]] std::optional<Rgb> parse_hex_color(std::string_view text);

struct Theme {
    Effect effect = Effect::static_color;
    std::vector<std::string> colors;  // kept exactly as given, case included
    std::uint8_t brightness = 0;      // percent once valid
    std::optional<Vividness> vividness;
    bool operator==(const Theme&) const = default;
};

// 1 to 3 colours, each a colour text, and brightness at most 100.
[[nodiscard]] bool theme_is_valid(const Theme& theme);

// Reads an object with "effect", "colors", "brightness" and optional "vividness" (null = none; other keys
// ignored), or an array of those values in that order (3 or 4 long). Brightness must be a JSON integer
// 0-255. Does not apply theme_is_valid. The error text says what was wrong.
[[nodiscard]] std::expected<Theme, std::string> theme_from_json(const nlohmann::json& value);
// The same from text; a key repeated in any object is an error.
[[nodiscard]] std::expected<Theme, std::string> theme_from_json_text(std::string_view text);

// {"effect", "colors", "brightness"} and "vividness" only when the theme has one.
[[nodiscard]] nlohmann::ordered_json theme_to_json(const Theme& theme);
// Sets object[key] to the theme's object, or to null when there is none.
void json_write_opt_theme_entry(nlohmann::ordered_json& object, std::string_view key,
                                const std::optional<Theme>& theme);

}  // namespace lighting
