/*
 * Resamples a picture to the fixed working square in two one-dimensional passes, which costs far
 * less than weighing a two-dimensional block for each output pixel. Weights are worked out once
 * per axis and reused for each row or column. The first pass shrinks the height into floats and
 * the second shrinks the width, so rounding to bytes happens just once, at the end.
 */
#include "lighting/palette/resize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lighting/color.h"

namespace lighting::palette {

namespace {

// The source span and normalised weights of one output index along one axis.
struct Taps {
    std::size_t first = 0;
    std::vector<float> weights;
};

// The float steps follow one fixed order so that every build gives the same bytes.
std::vector<Taps> axis_taps(std::uint32_t source) {
    const float scale = static_cast<float>(source) / static_cast<float>(kWorkingSide);
    // When enlarging, the filter stays one source pixel wide, so an output index still reaches a
    // sample.
    const float width = std::max(1.0F, scale);
    const auto last = static_cast<std::int64_t>(source) - 1;
    std::vector<Taps> taps(kWorkingSide);
    for (std::uint32_t o = 0; o < kWorkingSide; ++o) {
        const float x = (static_cast<float>(o) + 0.5F) * scale;
        const float centre = x - 0.5F;
        // With a source of 128, scale and width are 2. Output 0 has x = 1 and centre 0.5, so it
        // spans samples 0 to 2 with weights 0.75, 0.75 and 0.25, which divided by 1.75 give about
        // 0.43, 0.43 and 0.14.
        const auto left = std::clamp(static_cast<std::int64_t>(std::floor(x - width)), std::int64_t{0}, last);
        const auto right = std::clamp(static_cast<std::int64_t>(std::ceil(x + width)), left + 1,
                                      static_cast<std::int64_t>(source));
        auto& tap = taps[o];
        tap.first = static_cast<std::size_t>(left);
        float sum = 0.0F;
        for (auto i = left; i < right; ++i) {
            const float w = std::max(0.0F, 1.0F - std::fabs(static_cast<float>(i) - centre) / width);
            tap.weights.push_back(w);
            sum += w;
        }
        // Spans are cut at the picture's edges, so dividing by the actual sum keeps border pixels
        // from turning darker.
        for (float& w : tap.weights) {
            w /= sum;
        }
    }
    return taps;
}

}  // namespace

RgbImage resize_to_working(const RgbImage& image) {
    // At scale 1 the filter gives a pixel's own sample weight 1 and its neighbours 0, so copying
    // yields the same picture.
    if (image.width == kWorkingSide && image.height == kWorkingSide) {
        return image;
    }
    RgbImage out{kWorkingSide, kWorkingSide,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(kWorkingSide) * kWorkingSide * 3)};
    if (image.width == 0 || image.height == 0) {
        return out;
    }
    const std::size_t width = image.width;
    const auto rows = axis_taps(image.height);
    const auto columns = axis_taps(image.width);

    // Vertical pass: width × kWorkingSide pixels, kept as unrounded sums.
    std::vector<float> tall(width * kWorkingSide * 3);
    for (std::size_t y = 0; y < kWorkingSide; ++y) {
        const auto& tap = rows[y];
        float* row = &tall[y * width * 3];
        for (std::size_t i = 0; i < tap.weights.size(); ++i) {
            const float w = tap.weights[i];
            const std::uint8_t* source = &image.pixels[(tap.first + i) * width * 3];
            for (std::size_t c = 0; c < width * 3; ++c) {
                row[c] += static_cast<float>(source[c]) * w;
            }
        }
    }
    // Horizontal pass: each output channel summed over its taps, clamped and rounded.
    for (std::size_t y = 0; y < kWorkingSide; ++y) {
        const float* row = &tall[y * width * 3];
        for (std::size_t x = 0; x < kWorkingSide; ++x) {
            const auto& tap = columns[x];
            float sum[3] = {0.0F, 0.0F, 0.0F};
            for (std::size_t i = 0; i < tap.weights.size(); ++i) {
                const float* pixel = &row[(tap.first + i) * 3];
                for (std::size_t c = 0; c < 3; ++c) {
                    sum[c] += pixel[c] * tap.weights[i];
                }
            }
            for (std::size_t c = 0; c < 3; ++c) {
                // Weights sum to 1 only up to float rounding, so a sum may land slightly above
                // 255.
                out.pixels[(y * kWorkingSide + x) * 3 + c] = round_clamp_u8(std::clamp(sum[c], 0.0F, 255.0F));
            }
        }
    }
    return out;
}

}  // namespace lighting::palette
