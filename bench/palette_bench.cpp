// Palette extraction per image and per stage (decode, resize, clustering), and how fast bytes that must be
// refused are refused. Fixtures are made once at start with stb_image_write.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "lighting/palette/decode.h"
#include "lighting/palette/extract.h"
#include "lighting/palette/resize.h"
#include "support/image_fixtures.h"

namespace {

using lighting::Rgb;
using lighting::palette::RgbImage;

// A cheap deterministic noise source, so every run measures the same pictures.
struct Noise {
    // Every generator starts from this same value, so two builds of one fixture draw the same
    // sequence and give the same picture.
    std::uint32_t state = 12345;
    // A linear congruential step, giving a value from -spread to +spread with both ends included.
    // The state is unsigned, so the overflow wraps modulo 2^32 by definition.
    int next(int spread) {
        state = state * 1664525U + 1013904223U;
        // The upper 16 bits are used because the low bits of such a generator repeat after short
        // periods. With a spread of 6 the remainder by 13 is 0 to 12, and taking 6 away gives -6
        // to 6.
        return static_cast<int>((state >> 16U) % static_cast<std::uint32_t>(2 * spread + 1)) - spread;
    }
};

// Limits before narrowing, because a bare cast would wrap: 260 would become 4 and -3 would become
// 253.
std::uint8_t clamp_byte(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Art-like: a few coloured regions with gradients and a little grain.
RgbImage art(std::uint32_t width, std::uint32_t height) {
    // Captured by reference, so the grain runs on from pixel to pixel instead of starting again at
    // each one.
    Noise noise;
    return test_support::make_image(width, height, [&](std::uint32_t x, std::uint32_t y) {
        // With x below the width this runs from 0 to 254, a left-to-right ramp that does not
        // depend on the picture's size.
        const int gx = static_cast<int>(x * 255 / width);
        const int gy = static_cast<int>(y * 255 / height);
        // Three columns by two rows give indexes 0 to 5, which is exactly the table below. In a
        // 460 by 215 picture, the pixel (300, 150) has column 1 and row 1, so region 4.
        const int region = static_cast<int>((x * 3 / width) + (y * 2 / height) * 3);
        const int base[6][3] = {{180, 40, 30}, {30, 60, 160}, {200, 170, 40},
                                {20, 120, 60}, {90, 30, 120}, {40, 40, 40}};
        const auto* b = base[region];
        // Braced initialisers are evaluated left to right, so the three noise draws go to red,
        // green and blue in a fixed order. Each ramp adds at most 31.
        return Rgb{clamp_byte(b[0] + gx / 8 + noise.next(6)), clamp_byte(b[1] + gy / 8 + noise.next(6)),
                   clamp_byte(b[2] + (gx + gy) / 16 + noise.next(6))};
    });
}

// Every pixel a candidate: five well-separated colours with noise, the clustering's worst case.
RgbImage five_colours() {
    Noise noise;
    const Rgb colours[5] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 220}, {230, 210, 30}, {200, 40, 200}};
    return test_support::make_image(64, 64, [&](std::uint32_t x, std::uint32_t y) {
        // Squares of 13 pixels, coloured along diagonals: the pixel (30, 40) lies in square (2,
        // 3), and 5 modulo 5 picks the first colour.
        const Rgb c = colours[(x / 13 + y / 13) % 5];
        return Rgb{clamp_byte(c.red + noise.next(12)), clamp_byte(c.green + noise.next(12)),
                   clamp_byte(c.blue + noise.next(12))};
    });
}

// Members are initialised in the order they are declared, so each picture must stay above the
// files encoded from it.
struct Fixtures {
    RgbImage header = art(460, 215);
    RgbImage hero = art(3840, 1240);
    std::string header_jpeg = test_support::jpeg_file(header);
    std::string hero_jpeg = test_support::jpeg_file(hero);
    std::string hero_png = test_support::png_file(hero);
    std::string clustering_png = test_support::png_file(five_colours());
    RgbImage clustering = five_colours();
    std::string random_bytes = [] {
        Noise noise;
        std::string bytes(1024 * 1024, '\0');
        for (auto& b : bytes) {
            // A spread of 127 keeps each draw within the range of a signed char.
            b = static_cast<char>(noise.next(127));
        }
        return bytes;
    }();
    // These dimensions mean 900 million pixels, or 2.7 GB at three bytes each, so allocating
    // before checking them would be costly.
    std::string huge_header = test_support::png_header_only(30000, 30000);
};

// Built at the first call and then shared by all benchmarks, so a fixture must not be changed.
const Fixtures& fixtures() {
    static const Fixtures made;
    return made;
}

// Also serves the refusal benchmarks, since whatever the extraction returns is consumed in the
// same way.
void extract(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(lighting::palette::extract_palette(bytes));
    }
}

void decode(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(lighting::palette::decode_rgb(bytes));
    }
}

void resize(benchmark::State& state, const RgbImage& image) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(lighting::palette::resize_to_working(image));
    }
}

void BM_PaletteHeaderJpeg(benchmark::State& s) {
    extract(s, fixtures().header_jpeg);
}
void BM_PaletteHeroJpeg(benchmark::State& s) {
    extract(s, fixtures().hero_jpeg);
}
void BM_PaletteHeroPng(benchmark::State& s) {
    extract(s, fixtures().hero_png);
}
// The same picture as in BM_StageClusterWorstCase, but going through the whole extraction from PNG
// bytes.
void BM_PaletteClusteringWorstCasePng(benchmark::State& s) {
    extract(s, fixtures().clustering_png);
}
void BM_PaletteRefusesRandomBytes(benchmark::State& s) {
    extract(s, fixtures().random_bytes);
}
void BM_PaletteRefusesHugeHeader(benchmark::State& s) {
    extract(s, fixtures().huge_header);
}

void BM_StageDecodeHeaderJpeg(benchmark::State& s) {
    decode(s, fixtures().header_jpeg);
}
void BM_StageDecodeHeroJpeg(benchmark::State& s) {
    decode(s, fixtures().hero_jpeg);
}
void BM_StageDecodeHeroPng(benchmark::State& s) {
    decode(s, fixtures().hero_png);
}
void BM_StageResizeHeader(benchmark::State& s) {
    resize(s, fixtures().header);
}
void BM_StageResizeHero(benchmark::State& s) {
    resize(s, fixtures().hero);
}
// Clusters the 64 by 64 picture directly, with neither a decode nor a resize in the loop.
void BM_StageClusterWorstCase(benchmark::State& s) {
    for (auto _ : s) {
        benchmark::DoNotOptimize(lighting::palette::palette_of(fixtures().clustering));
    }
}
void BM_StageClusterHeader(benchmark::State& s) {
    // Resized once before the loop, so that only the clustering is timed.
    const auto working = lighting::palette::resize_to_working(fixtures().header);
    for (auto _ : s) {
        benchmark::DoNotOptimize(lighting::palette::palette_of(working));
    }
}

BENCHMARK(BM_PaletteHeaderJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteHeroJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteHeroPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteClusteringWorstCasePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteRefusesRandomBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteRefusesHugeHeader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageDecodeHeaderJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageDecodeHeroJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageDecodeHeroPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageResizeHeader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageResizeHero)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageClusterWorstCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageClusterHeader)->Unit(benchmark::kMillisecond);

}  // namespace
