/*
 * Converts float colour arithmetic back to byte channels, writes colours as hex text and measures
 * how far apart two colours are. apply_gain sends each product through round_clamp_u8, so a gain
 * above 1 saturates a channel instead of wrapping it: 200 at gain 1.5 gives 255.
 */
#include "lighting/color.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lighting {

std::uint8_t round_clamp_u8(float value) {
    // std::clamp would hand a NaN straight back, and casting that to an integer is undefined, so
    // NaN leaves first.
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0F, 255.0F));
}

Rgb apply_gain(Rgb color, float factor) {
    return Rgb{round_clamp_u8(static_cast<float>(color.red) * factor),
               round_clamp_u8(static_cast<float>(color.green) * factor),
               round_clamp_u8(static_cast<float>(color.blue) * factor)};
}

std::string format_hex_color(Rgb color) {
    static constexpr std::array<char, 16> kDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string out = "#";
    for (const std::uint8_t channel : {color.red, color.green, color.blue}) {
        // High nibble first: 31 gives 1 then f, and 5 still fills two digits as 05.
        out.push_back(kDigits[channel >> 4U]);
        out.push_back(kDigits[channel & 0x0FU]);
    }
    return out;
}

float distance(float r1, float g1, float b1, float r2, float g2, float b2) {
    const float dr = r1 - r2;
    const float dg = g1 - g2;
    const float db = b1 - b2;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

}  // namespace lighting
