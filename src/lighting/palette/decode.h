#pragma once
// Image file decoding for palettes.

#include <cstdint>
#include <optional>
#include <string_view>

#include "lighting/palette/image.h"

namespace lighting::palette {

// Pictures larger than these are refused from their header, before any pixel is decoded.
inline constexpr std::uint64_t kMaxDecodedPixels = 64ULL * 1024 * 1024;
inline constexpr std::uint64_t kMaxDecodedSide = 16384;

// A JPEG or PNG file (recognised from its content) as 8-bit RGB: alpha dropped without compositing, 16-bit
// samples cut to their high byte, grey spread to three channels, CMYK JPEGs multiplied out. None for
// anything else, including truncated or corrupt files, other formats, and pictures over kMaxDecodedPixels
// or kMaxDecodedSide on a side. Decoded by libjpeg-turbo and libpng, never throws.
[[nodiscard]] std::optional<RgbImage> decode_rgb(std::string_view bytes);

}  // namespace lighting::palette
