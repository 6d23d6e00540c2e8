#pragma once
// Colour arithmetic that the effects and the palettes share. Every float-to-channel conversion goes through
// round_clamp_u8, so no NaN or out-of-range float is ever cast to a byte.

#include <cstdint>
#include <string>

#include "lighting/theme.h"

namespace lighting {

// Rounded half away from zero, then clamped to 0..255; NaN gives 0.
[[nodiscard]] std::uint8_t round_clamp_u8(float value);

// Each channel times `factor`, through round_clamp_u8. Brightness, the breathing level and a steady
// device's colour are all applied this way.
[[nodiscard]] Rgb apply_gain(Rgb color, float factor);

// "#rrggbb" in lower case: the form of every colour the program itself produces.
[[nodiscard]] std::string format_hex_color(Rgb color);

// Euclidean distance over the three channels, in 32-bit floats.
[[nodiscard]] float distance(float r1, float g1, float b1, float r2, float g2, float b2);

}  // namespace lighting
