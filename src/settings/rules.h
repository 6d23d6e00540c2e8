#pragma once
// Pure rules over stored or offered setting texts. Readers turn a text that breaks its rule into the key's
// default; the validated write refuses it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lighting/theme.h"

namespace settings {

using lighting::parse_hex_color;

// Exactly "1" or "0".
[[nodiscard]] std::optional<bool> parse_opt_bool(const std::optional<std::string>& text);
// Optional "+" or "-", then one or more ASCII digits, within the signed 64-bit range.
[[nodiscard]] std::optional<std::int64_t> parse_opt_i64(const std::optional<std::string>& text);
// A decimal float v with 0 <= v <= 1 (not-a-number fails; -0 passes; no clamping).
[[nodiscard]] std::optional<double> parse_overlay_opacity(std::string_view text);

// "default", or "custom:" + a UUID text + "." + png/jpg/jpeg/webp, split at the first dot.
[[nodiscard]] bool is_valid_theme_background(std::string_view text);
// JSON Theme text that reads and passes lighting::theme_is_valid.
[[nodiscard]] std::optional<lighting::Theme> parse_theme(std::string_view text);
// A JSON array of lighting source names, kept as stored (order and repetitions; [] is valid).
[[nodiscard]] std::optional<std::vector<std::string>> parse_lighting_sources(std::string_view text);
// A JSON array of any strings.
[[nodiscard]] std::optional<std::vector<std::string>> parse_string_list(std::string_view text);
// Exactly two bytes, each "A" to "Z".
[[nodiscard]] bool is_valid_store_region(std::string_view text);

// Leading and trailing Unicode white space removed; none when nothing is left.
[[nodiscard]] std::optional<std::string> trimmed_machine_name(std::string_view stored);
// At most 64 Unicode scalar values once trimmed (the empty text passes).
[[nodiscard]] bool is_valid_machine_name(std::string_view value);
// The host name read as UTF-8 (invalid bytes replaced), trimmed, cut to 64 characters; "This computer"
// when empty.
[[nodiscard]] std::string machine_name_from_host(std::string_view node_name);

}  // namespace settings
