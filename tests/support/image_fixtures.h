#pragma once
// Image files for the palette tests and benchmarks: exact PNGs (of any colour type), lossy JPEGs, a PNG
// that is nothing but a header announcing a huge picture, and the committed files of tests/fixtures/images.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lighting/palette/image.h"
#include "lighting/theme.h"

namespace test_support {

// A width × height picture whose pixel (x, y) is `color_at(x, y)`.
[[nodiscard]] lighting::palette::RgbImage make_image(
    std::uint32_t width, std::uint32_t height,
    const std::function<lighting::Rgb(std::uint32_t, std::uint32_t)>& color_at);
[[nodiscard]] lighting::palette::RgbImage solid_image(std::uint32_t width, std::uint32_t height,
                                                      lighting::Rgb color);

[[nodiscard]] std::string png_file(const lighting::palette::RgbImage& image);
[[nodiscard]] std::string jpeg_file(const lighting::palette::RgbImage& image, int quality = 90);
[[nodiscard]] std::string bmp_file(const lighting::palette::RgbImage& image);

// The PNG signature and an IHDR chunk (8-bit RGB) announcing width × height, with no image data after it.
[[nodiscard]] std::string png_header_only(std::uint32_t width, std::uint32_t height);

// A PNG of any colour type and bit depth from its raw scanlines (packed samples, big-endian, no filter
// byte); `palette` is the PLTE chunk's content, none when empty.
[[nodiscard]] std::string raw_png(std::uint32_t width, std::uint32_t height, int bit_depth, int color_type,
                                  const std::vector<std::string>& rows, std::string_view palette = {});

// A progressive JPEG of 1 + 189 × `passes` scans: each AC coefficient of each component in a scan of its
// own, sent in `passes` successive-approximation steps.
[[nodiscard]] std::string progressive_jpeg(const lighting::palette::RgbImage& image, int passes);

// A file of tests/fixtures/images.
[[nodiscard]] std::string image_fixture(std::string_view name);

}  // namespace test_support
