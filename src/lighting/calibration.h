#pragma once
// The calibration records: single lights of a device, per-channel gains for them, and what the calibration
// screen asks to be lit, with their JSON forms.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "lighting/theme.h"

namespace lighting {

// One light of a device.
struct Target {
    LightingSource source = LightingSource::icue;
    std::string device_id;
    std::uint32_t fan = 0;
    bool operator==(const Target&) const = default;
};

// Gains for the red, green and blue of one light.
struct Correction {
    LightingSource source = LightingSource::icue;
    std::string device_id;
    std::uint32_t fan = 0;
    std::array<float, 3> gain{1.0F, 1.0F, 1.0F};
    bool operator==(const Correction&) const = default;
};

// The calibration screen's request: a test colour, the gains to try, and optionally the only lights to use.
struct CalibrationView {
    std::string color;  // not checked here: whoever builds a theme from it does
    std::vector<Correction> corrections;
    std::optional<std::vector<Target>> only;
    bool operator==(const CalibrationView&) const = default;
};

// Every component lies in [0, 1], tested on the 32-bit value (1.00000001 reads as 1 and passes).
[[nodiscard]] bool gains_in_range(const Correction& correction);

// The readers take an object (all keys required, other keys ignored) or an array of the values in key
// order: Target [source, device_id, fan], Correction [source, device_id, fan, gain], CalibrationView
// [color, corrections] or [color, corrections, only]. "fan" is a JSON integer 0-4294967295; "gain" exactly
// three numbers, each rounded to a 32-bit float, range not tested. "only" may be null or absent (none).
// The *_text forms also refuse a key repeated in any object. The error text says what was wrong.
[[nodiscard]] std::expected<Target, std::string> target_from_json(const nlohmann::json& value);
[[nodiscard]] std::expected<Target, std::string> target_from_json_text(std::string_view text);
[[nodiscard]] std::expected<Correction, std::string> correction_from_json(const nlohmann::json& value);
[[nodiscard]] std::expected<Correction, std::string> correction_from_json_text(std::string_view text);
[[nodiscard]] std::expected<CalibrationView, std::string> calibration_view_from_json(
    const nlohmann::json& value);
[[nodiscard]] std::expected<CalibrationView, std::string> calibration_view_from_json_text(
    std::string_view text);

// {"source","device_id","fan","gain"}; each gain in the shortest form that reads back to the same 32-bit
// float (1 as 1.0, 0.8f as 0.8), null when it is not finite.
[[nodiscard]] nlohmann::ordered_json correction_to_json(const Correction& correction);

}  // namespace lighting
