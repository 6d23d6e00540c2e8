#include "context/icon.h"

#include <array>

namespace context {

namespace {

// The picture: a rounded square in a night-blue gradient with a warm lamp glow in its centre. Drawn at
// compile time so that the pixels are constant data of the program.
constexpr std::array<std::uint8_t, kIconBytes> draw_icon() {
    std::array<std::uint8_t, kIconBytes> pixels{};
    constexpr int kN = static_cast<int>(kIconSize);
    constexpr int kCorner = 7;
    for (int y = 0; y < kN; ++y) {
        for (int x = 0; x < kN; ++x) {
            // Distance outside the rounded corners, squared (0 inside the shape).
            const int cx = x < kCorner ? kCorner - x : (x > kN - 1 - kCorner ? x - (kN - 1 - kCorner) : 0);
            const int cy = y < kCorner ? kCorner - y : (y > kN - 1 - kCorner ? y - (kN - 1 - kCorner) : 0);
            const bool inside = cx * cx + cy * cy <= kCorner * kCorner;
            const int dx = 2 * x - (kN - 1);
            const int dy = 2 * y - (kN - 1);
            const int d2 = dx * dx + dy * dy;  // up to 2 * 31^2
            const int glow = d2 >= 400 ? 0 : (400 - d2) * 255 / 400;
            const std::size_t at =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(kN) + static_cast<std::size_t>(x)) *
                4;
            const int r = 24 + (y * 40) / kN + glow * 231 / 255;
            const int g = 30 + (y * 30) / kN + glow * 170 / 255;
            const int b = 72 + (y * 60) / kN + glow * 40 / 255;
            pixels[at] = static_cast<std::uint8_t>(r > 255 ? 255 : r);
            pixels[at + 1] = static_cast<std::uint8_t>(g > 255 ? 255 : g);
            pixels[at + 2] = static_cast<std::uint8_t>(b > 255 ? 255 : b);
            pixels[at + 3] = inside ? 255 : 0;
        }
    }
    return pixels;
}

constexpr std::array<std::uint8_t, kIconBytes> kIconPixels = draw_icon();

}  // namespace

Icon default_icon() {
    return Icon{kIconSize, kIconSize, kIconPixels};
}

}  // namespace context
