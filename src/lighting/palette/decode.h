#pragma once
// Image file decoding for palettes.

#include <cstdint>
#include <optional>
#include <string_view>

#include "lighting/palette/image.h"

namespace lighting::palette {

// Pictures larger than this are refused from their header, before any pixel is decoded.
inline constexpr std::uint64_t max_decoded_pixels = 64ULL * 1024 * 1024;

// A JPEG or PNG file (recognised from its content) as 8-bit RGB: alpha dropped without compositing, 16-bit
// samples cut to their high byte, grey spread to three channels. None for anything else, including
// truncated or corrupt files, other formats, and pictures over max_decoded_pixels or 16384 on a side.
[[nodiscard]] std::optional<RgbImage> decode_rgb(std::string_view bytes);

}  // namespace lighting::palette
