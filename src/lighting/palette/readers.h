#pragma once
// The format readers behind decode_rgb. Each takes a whole file already recognised as its format, refuses
// a picture over the decode limits from its header, and never lets the C library end the process or
// unwind through it: its errors come back as none.

#include <cstdint>
#include <optional>
#include <string_view>

#include "lighting/palette/image.h"

namespace lighting::palette {

[[nodiscard]] std::optional<RgbImage> read_jpeg(std::string_view bytes);
[[nodiscard]] std::optional<RgbImage> read_png(std::string_view bytes);

// True when a width × height picture is within what decode_rgb accepts.
[[nodiscard]] bool within_decode_limits(std::uint64_t width, std::uint64_t height);

}  // namespace lighting::palette
