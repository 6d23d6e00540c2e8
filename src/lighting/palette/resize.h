#pragma once
// Scaling art down (or up) to the working image.

#include "lighting/palette/image.h"

namespace lighting::palette {

// The picture at kWorkingSide × kWorkingSide, aspect ratio not kept, with a triangle filter of support 1
// widened by the scale factor: a vertical pass into floats, then a horizontal pass rounded half away from
// zero. A picture that already has the working size is copied; one with no pixels gives black.
[[nodiscard]] RgbImage resize_to_working(const RgbImage& image);

}  // namespace lighting::palette
