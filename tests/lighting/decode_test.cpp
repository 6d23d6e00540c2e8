// The image decoder on files from outside: every PNG colour type, the side limit, and malformed JPEGs that
// must come back as undecodable rather than reach memory they do not own.
#include "lighting/palette/decode.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/image_fixtures.h"

namespace {

using lighting::Rgb;
using lighting::palette::decode_rgb;
using lighting::palette::RgbImage;
using test_support::raw_png;

RgbImage row_of(std::vector<std::uint8_t> pixels) {
    return RgbImage{static_cast<std::uint32_t>(pixels.size() / 3), 1, std::move(pixels)};
}

TEST(Decode, EveryPngColourTypeBecomesEightBitRgb) {
    struct Case {
        const char* what;
        std::string file;
        RgbImage expected;
    };
    const Case cases[] = {
        {"grey", raw_png(2, 1, 8, 0, {"\x10\xF0"}), row_of({0x10, 0x10, 0x10, 0xF0, 0xF0, 0xF0})},
        {"one-bit grey is scaled", raw_png(2, 1, 1, 0, {"\x40"}), row_of({0, 0, 0, 255, 255, 255})},
        {"grey and alpha: alpha dropped", raw_png(1, 1, 8, 4, {std::string("\x80\x00", 2)}),
         row_of({0x80, 0x80, 0x80})},
        {"alpha dropped, not composited", raw_png(1, 1, 8, 6, {std::string("\x0A\x14\x1E\x00", 4)}),
         row_of({10, 20, 30})},
        {"16-bit samples keep their high byte", raw_png(1, 1, 16, 2, {"\x12\x34\x56\x78\x9A\xBC"}),
         row_of({0x12, 0x56, 0x9A})},
        {"two-bit palette", raw_png(2, 1, 2, 3, {"\x40"}, std::string("\xFF\x00\x00\x00\x00\xFF", 6)),
         row_of({0, 0, 255, 255, 0, 0})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_rgb(c.file), c.expected) << c.what;
    }
}

TEST(Decode, SidesUpToTheLimitDecodeAndLongerOnesAreRefused) {
    constexpr auto kLimit = static_cast<std::uint32_t>(lighting::palette::kMaxDecodedSide);
    const Rgb red{200, 0, 0};
    for (const auto& [width, height] : {std::pair{kLimit, 1U}, std::pair{1U, kLimit}}) {
        EXPECT_TRUE(decode_rgb(test_support::png_file(test_support::solid_image(width, height, red))));
        EXPECT_TRUE(decode_rgb(test_support::jpeg_file(test_support::solid_image(width, height, red))));
    }
    for (const auto& [width, height] : {std::pair{kLimit + 1, 1U}, std::pair{1U, kLimit + 1}}) {
        EXPECT_EQ(decode_rgb(test_support::png_file(test_support::solid_image(width, height, red))),
                  std::nullopt);
        EXPECT_EQ(decode_rgb(test_support::jpeg_file(test_support::solid_image(width, height, red))),
                  std::nullopt);
    }
}

// A JPEG whose Huffman table (DHT segment) declares `per_length` codes of each of the 16 lengths, followed
// by that many zero value bytes: the reproducer's layout with other counts.
std::string dht_with_counts(std::uint8_t per_length) {
    const std::size_t values = 16U * per_length;
    const std::size_t length = 2 + 1 + 16 + values;
    std::string file("\xFF\xD8\xFF\xC4", 4);
    file += static_cast<char>(length >> 8U);
    file += static_cast<char>(length & 0xFFU);
    file += '\0';  // DC table 0
    file += std::string(16, static_cast<char>(per_length));
    file += std::string(values, '\0');
    file += "\xFF\xD9";
    return file;
}

TEST(Decode, MalformedJpegsAreUndecodable) {
    const std::string clean = test_support::jpeg_file(test_support::solid_image(32, 16, Rgb{10, 200, 40}));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        // Counts adding up to 257 and to 4,080: more codes than a table has values (256).
        {"DHT counts add up to 257", test_support::image_fixture("jpeg-dht-257.jpg")},
        {"DHT counts add up to 4,080", dht_with_counts(255)},
        {"only the start marker", std::string("\xFF\xD8", 2)},
        {"start marker and noise", std::string("\xFF\xD8\x01\x02\x03\x04", 6)},
        {"cut in half", clean.substr(0, clean.size() / 2)},
        {"no end marker", clean.substr(0, clean.size() - 2)},
    };
    ASSERT_EQ(cases[0].bytes.size(), 282U);
    for (const auto& c : cases) {
        EXPECT_EQ(decode_rgb(c.bytes), std::nullopt) << c.what;
    }
}

TEST(Decode, ProgressiveJpegsUpTo500ScansDecode) {
    const auto image = test_support::make_image(16, 8, [](std::uint32_t x, std::uint32_t y) {
        return Rgb{static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 32), 90};
    });
    // 379 scans decode like any JPEG; 568 are more passes over the picture than art ever needs.
    const auto decoded = decode_rgb(test_support::progressive_jpeg(image, 2));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 16U);
    EXPECT_NEAR(decoded->pixels[(3 * 16 + 5) * 3], 5 * 16, 8);
    EXPECT_EQ(decode_rgb(test_support::progressive_jpeg(image, 3)), std::nullopt);
}

TEST(Decode, JpegWarningsDoNotStopTheDecode) {
    const std::string clean = test_support::jpeg_file(test_support::solid_image(32, 16, Rgb{10, 200, 40}));
    const auto expected = decode_rgb(clean);
    ASSERT_TRUE(expected);
    // Stray bytes between the scan and the end marker: libjpeg warns about extraneous data and goes on.
    std::string padded = clean;
    padded.insert(padded.size() - 2, std::string("\x00\x00\x00", 3));
    EXPECT_EQ(decode_rgb(padded), expected);
}

}  // namespace
