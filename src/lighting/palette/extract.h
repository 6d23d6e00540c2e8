#pragma once
// Palettes from game art: up to three vivid, clearly different colours from the most common saturated
// regions of a picture.

#include <optional>
#include <string_view>
#include <vector>

#include "lighting/palette/image.h"
#include "lighting/theme.h"

namespace lighting::palette {

inline constexpr std::size_t kMaxPaletteColors = 3;

// The colours of a working image (kWorkingSide square): k-means over its saturated pixels, clusters under
// 1% of the image dropped, each centre pushed to full brightness and saturation, largest cluster first,
// each colour at least 70 away from those already taken. Empty when no pixel is saturated enough.
[[nodiscard]] std::vector<Rgb> palette_of(const RgbImage& working);

// The palette of an image file's bytes; none when they are not a decodable JPEG or PNG. No I/O, no state:
// callers run it on the blocking pool.
[[nodiscard]] std::optional<std::vector<Rgb>> extract_palette(std::string_view bytes);

}  // namespace lighting::palette
