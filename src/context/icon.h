#pragma once
// The default window icon: 32 x 32 pixels, RGBA with 8 bits per channel, rows top to bottom.

#include <cstddef>
#include <cstdint>
#include <span>

namespace context {

struct Icon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> rgba;
};

inline constexpr std::uint32_t kIconSize = 32;
inline constexpr std::size_t kIconBytes = std::size_t{kIconSize} * kIconSize * 4;

[[nodiscard]] Icon default_icon();

}  // namespace context
