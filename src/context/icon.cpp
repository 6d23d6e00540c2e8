#include "context/icon.h"

#include <array>

namespace context {

namespace {

// The picture: a rounded square in a night-blue gradient with a warm lamp glow in its centre. Drawn at
// compile time so that the pixels are constant data of the program.
constexpr std::array<std::uint8_t, icon_bytes> draw_icon() {
    std::array<std::uint8_t, icon_bytes> pixels{};
    constexpr int n = static_cast<int>(icon_size);
    constexpr int corner = 7;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Distance outside the rounded corners, squared (0 inside the shape).
            const int cx = x < corner ? corner - x : (x > n - 1 - corner ? x - (n - 1 - corner) : 0);
            const int cy = y < corner ? corner - y : (y > n - 1 - corner ? y - (n - 1 - corner) : 0);
            const bool inside = cx * cx + cy * cy <= corner * corner;
            const int dx = 2 * x - (n - 1);
            const int dy = 2 * y - (n - 1);
            const int d2 = dx * dx + dy * dy;  // up to 2 * 31^2
            const int glow = d2 >= 400 ? 0 : (400 - d2) * 255 / 400;
            const std::size_t at =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x)) * 4;
            const int r = 24 + (y * 40) / n + glow * 231 / 255;
            const int g = 30 + (y * 30) / n + glow * 170 / 255;
            const int b = 72 + (y * 60) / n + glow * 40 / 255;
            pixels[at] = static_cast<std::uint8_t>(r > 255 ? 255 : r);
            pixels[at + 1] = static_cast<std::uint8_t>(g > 255 ? 255 : g);
            pixels[at + 2] = static_cast<std::uint8_t>(b > 255 ? 255 : b);
            pixels[at + 3] = inside ? 255 : 0;
        }
    }
    return pixels;
}

constexpr std::array<std::uint8_t, icon_bytes> icon_pixels = draw_icon();

}  // namespace

Icon default_icon() {
    return Icon{icon_size, icon_size, icon_pixels};
}

}  // namespace context
