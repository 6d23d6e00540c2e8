#pragma once
// A decoded picture: 8-bit red, green and blue, row by row.

#include <cstdint>
#include <vector>

namespace lighting::palette {

struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3 bytes

    bool operator==(const RgbImage&) const = default;
};

// The side of the square working image that palettes are taken from.
inline constexpr std::uint32_t kWorkingSide = 64;

}  // namespace lighting::palette
