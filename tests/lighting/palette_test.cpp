// Palettes from image bytes: decoding, the resize to the working image, and the clustering.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lighting/color.h"
#include "lighting/palette/decode.h"
#include "lighting/palette/extract.h"
#include "lighting/palette/resize.h"
#include "support/image_fixtures.h"

namespace {

using lighting::Rgb;
using lighting::palette::extract_palette;
using lighting::palette::RgbImage;
using test_support::make_image;
using test_support::png_file;
using test_support::solid_image;

constexpr Rgb kGrey{128, 128, 128};

// A 64×64 grey picture (never a candidate) whose first `counts[i]` pixels after the previous ones, in row
// order, are `colors[i]`.
RgbImage patches(const std::vector<std::pair<Rgb, std::uint32_t>>& runs) {
    return make_image(64, 64, [&](std::uint32_t x, std::uint32_t y) {
        std::uint32_t index = y * 64 + x;
        for (const auto& [color, count] : runs) {
            if (index < count) {
                return color;
            }
            index -= count;
        }
        return kGrey;
    });
}

std::vector<std::string> texts(const std::vector<Rgb>& colors) {
    std::vector<std::string> out;
    for (const auto& color : colors) {
        out.push_back(lighting::format_hex_color(color));
    }
    return out;
}

TEST(Palette, EdgeCases) {
    struct Case {
        const char* what;
        RgbImage image;
        std::vector<std::string> colors;
    };
    const Rgb red{255, 0, 0};
    const Rgb blue{0, 0, 255};
    const Case cases[] = {
        {"grey has no candidate", solid_image(64, 64, kGrey), {}},
        {"too dark (max channel 38)", solid_image(64, 64, Rgb{38, 0, 0}), {}},
        {"dark but bright enough (max channel 39)", solid_image(64, 64, Rgb{39, 0, 0}), {"#ff0000"}},
        {"too little saturation (0.2)", solid_image(64, 64, Rgb{200, 180, 160}), {}},
        {"one red pixel scaled up", solid_image(1, 1, red), {"#ff0000"}},
        {"40 blue pixels are under 1%", patches({{blue, 40}}), {}},
        {"41 blue pixels are enough", patches({{blue, 41}}), {"#0000ff"}},
        // s = 0.5 boosts to 0.875: low = 0.125 × 255 = 31.875, rounded to 32.
        {"saturation is boosted, the top channel stretched",
         solid_image(64, 64, Rgb{200, 100, 100}),
         {"#ff2020"}},
        // Vivid orange is (255, 44, 0), 44 from red: only the larger cluster's colour is kept.
        {"close clusters give the larger one's colour",
         patches({{red, 1000}, {Rgb{230, 40, 0}, 3000}}),
         {"#ff2c00"}},
        {"at most three, largest first",
         patches({{Rgb{0, 0, 200}, 600}, {Rgb{0, 200, 0}, 1200}, {red, 1500}, {Rgb{255, 255, 0}, 700}}),
         {"#ff0000", "#00ff00", "#ffff00"}},
    };
    for (const auto& c : cases) {
        const auto colors = extract_palette(png_file(c.image));
        ASSERT_TRUE(colors) << c.what;
        EXPECT_EQ(texts(*colors), c.colors) << c.what;
    }
}

TEST(Palette, BytesThatAreNotJpegOrPngGiveNone) {
    const auto red = solid_image(8, 8, Rgb{255, 0, 0});
    const auto png = png_file(red);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"text", "not an image at all"},
        {"a BMP", test_support::bmp_file(red)},
        {"a PNG cut short", png.substr(0, png.size() / 2)},
        {"a PNG header with no pixels", test_support::png_header_only(8, 8)},
        {"a header claiming 30000 × 30000", test_support::png_header_only(30000, 30000)},
        {"a header claiming 10000 × 10000 (100 Mpx)", test_support::png_header_only(10000, 10000)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extract_palette(c.bytes), std::nullopt) << c.what;
    }
}

TEST(Decode, JpegAndPngAsEightBitRgb) {
    const auto image = make_image(5, 3, [](std::uint32_t x, std::uint32_t y) {
        return Rgb{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 100), 7};
    });
    EXPECT_EQ(lighting::palette::decode_rgb(png_file(image)), image);

    // JPEG is lossy: the size is exact and the colours near.
    const auto jpeg =
        lighting::palette::decode_rgb(test_support::jpeg_file(solid_image(460, 215, Rgb{200, 40, 40})));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->width, 460U);
    EXPECT_EQ(jpeg->height, 215U);
    EXPECT_NEAR(jpeg->pixels[0], 200, 4);
    EXPECT_NEAR(jpeg->pixels[1], 40, 4);
}

TEST(Palette, JpegArtGivesPlausibleColours) {
    // A store header: left two thirds deep red, the rest blue.
    const auto header = make_image(460, 215, [](std::uint32_t x, std::uint32_t) {
        return x < 300 ? Rgb{190, 20, 30} : Rgb{20, 40, 180};
    });
    const auto colors = extract_palette(test_support::jpeg_file(header));
    ASSERT_TRUE(colors);
    // The columns where the two meet blend, and may add a third colour after these two.
    ASSERT_GE(colors->size(), 2U);
    EXPECT_EQ((*colors)[0].red, 255);
    EXPECT_LT((*colors)[0].blue, 60);
    EXPECT_EQ((*colors)[1].blue, 255);
    EXPECT_LT((*colors)[1].red, 60);
}

TEST(Resize, WorkingImageCases) {
    // Tiled 2×2 pattern: away from the border every output pixel is the mean of the four, and a mean of
    // x.5 rounds away from zero (0.5 → 1).
    const auto tiled =
        lighting::palette::resize_to_working(make_image(128, 128, [](std::uint32_t x, std::uint32_t y) {
            const bool right = x % 2 == 1;
            const bool low = y % 2 == 1;
            return Rgb{static_cast<std::uint8_t>(right && low ? 2 : 0),
                       static_cast<std::uint8_t>(right ? 100 : 0), static_cast<std::uint8_t>(low ? 255 : 1)};
        }));
    ASSERT_EQ(tiled.pixels.size(), 64U * 64 * 3);
    for (std::size_t y = 1; y < 63; ++y) {
        for (std::size_t x = 1; x < 63; ++x) {
            const auto* p = &tiled.pixels[(y * 64 + x) * 3];
            ASSERT_EQ((Rgb{p[0], p[1], p[2]}), (Rgb{1, 50, 128})) << x << "," << y;
        }
    }
    // At the top-left corner the window is cut to three source pixels weighted 0.75, 0.75, 0.25 per axis.
    EXPECT_EQ(tiled.pixels[1], 43);  // 100 × 0.75 / 1.75 = 42.857

    const auto one = lighting::palette::resize_to_working(solid_image(1, 1, Rgb{9, 200, 77}));
    EXPECT_EQ(one, solid_image(64, 64, Rgb{9, 200, 77}));

    const auto varied = make_image(64, 64, [](std::uint32_t x, std::uint32_t y) {
        return Rgb{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4),
                   static_cast<std::uint8_t>((x * y) % 256)};
    });
    EXPECT_EQ(lighting::palette::resize_to_working(varied), varied);

    EXPECT_EQ(lighting::palette::resize_to_working(RgbImage{0, 10, {}}), solid_image(64, 64, Rgb{}));
    EXPECT_EQ(lighting::palette::resize_to_working(RgbImage{10, 0, {}}), solid_image(64, 64, Rgb{}));

    // Wide and short: each axis is scaled on its own.
    const auto wide =
        lighting::palette::resize_to_working(make_image(640, 2, [](std::uint32_t x, std::uint32_t) {
            return x < 320 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
        }));
    EXPECT_EQ(wide.pixels[0], 255);
    EXPECT_EQ(wide.pixels[63 * 3 + 2], 255);
    EXPECT_EQ(wide.pixels[(63 * 64 + 63) * 3 + 2], 255);
}

}  // namespace
