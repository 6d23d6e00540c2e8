/*
 * Turns a picture into a short list of strong colours. The bytes are decoded and scaled to the
 * working image, pixels that are too dark or too grey are filtered out, and the rest seed up to
 * five centres that k-means then moves. Member counts travel beside the centres by index and
 * decide which clusters are kept and in what order; only after that are near-duplicate colours
 * skipped. There is no randomness and ties are broken by position, so the same pixels give the
 * same palette.
 */
#include "lighting/palette/extract.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "lighting/color.h"
#include "lighting/palette/decode.h"
#include "lighting/palette/resize.h"

namespace lighting::palette {

namespace {

constexpr std::size_t kMaxCentres = 5;
constexpr int kIterations = 12;
// Share of the whole working image, not of the saturated pixels: 0.01 of 4096 is 40.96, so a
// cluster needs 41 members.
constexpr float kMinClusterShare = 0.01F;
constexpr float kMinPickDistance = 70.0F;

struct Point {
    float r = 0;
    float g = 0;
    float b = 0;

    [[nodiscard]] float max() const { return std::max(r, std::max(g, b)); }
    [[nodiscard]] float min() const { return std::min(r, std::min(g, b)); }
};

float distance(const Point& a, const Point& b) {
    return lighting::distance(a.r, a.g, a.b, b.r, b.g, b.b);
}

// Pixels bright enough (max channel 39 and up) and saturated enough (a quarter), in row order.
std::vector<Point> candidates(const RgbImage& working) {
    std::vector<Point> points;
    points.reserve(working.pixels.size() / 3);
    // The bound on i + 2 leaves out an incomplete triple at the end of the buffer.
    for (std::size_t i = 0; i + 2 < working.pixels.size(); i += 3) {
        const Point p{static_cast<float>(working.pixels[i]), static_cast<float>(working.pixels[i + 1]),
                      static_cast<float>(working.pixels[i + 2])};
        const float mx = p.max();
        const float mn = p.min();
        // A pixel of (200, 150, 150) just passes, as 50 / 200 is 0.25, while (200, 151, 151) fails
        // at 0.245. Testing mx > 0 before the division keeps black from dividing by zero.
        if (mx / 255.0F >= 0.15F && mx > 0.0F && (mx - mn) / mx >= 0.25F) {
            points.push_back(p);
        }
    }
    return points;
}

// The most vivid candidate, then each time the candidate farthest from every centre so far. Ties go to the
// later candidate.
std::vector<Point> initial_centres(const std::vector<Point>& points) {
    const std::size_t k = std::min(points.size(), kMaxCentres);
    std::vector<Point> centres;
    centres.reserve(k);
    std::size_t best = 0;
    float best_score = -1.0F;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float mx = points[i].max();
        const float s = mx > 0.0F ? (mx - points[i].min()) / mx : 0.0F;
        // Brightness times saturation comes down to (max - min) / 255, so a dark but pure colour
        // scores below a bright one: (100, 0, 0) gets about 0.39 and (255, 0, 0) gets 1.
        const float score = (mx / 255.0F) * s;
        if (score >= best_score) {
            best_score = score;
            best = i;
        }
    }
    centres.push_back(points[best]);
    while (centres.size() < k) {
        float farthest = -1.0F;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // A point is judged by its nearest centre, so one that lies far from most centres but
            // close to a single one is not chosen.
            float nearest = distance(points[i], centres.front());
            for (std::size_t c = 1; c < centres.size(); ++c) {
                nearest = std::min(nearest, distance(points[i], centres[c]));
            }
            if (nearest >= farthest) {
                farthest = nearest;
                best = i;
            }
        }
        centres.push_back(points[best]);
    }
    return centres;
}

// Moves the centres to their members' means, `iterations` times; the member counts of the last pass.
std::vector<std::uint64_t> settle(const std::vector<Point>& points, std::vector<Point>& centres) {
    std::vector<std::uint64_t> counts(centres.size());
    for (int pass = 0; pass < kIterations; ++pass) {
        std::fill(counts.begin(), counts.end(), 0);
        // Channel sums stay exact in floats: at most 4096 × 255, far below 2^24.
        std::vector<Point> sums(centres.size());
        for (const auto& p : points) {
            std::size_t nearest = 0;
            float nearest_distance = distance(p, centres[0]);
            for (std::size_t c = 1; c < centres.size(); ++c) {
                const float d = distance(p, centres[c]);
                // The strict comparison gives a tie to the earlier centre. A centre that
                // duplicates an earlier one therefore gets no members in that pass.
                if (d < nearest_distance) {
                    nearest_distance = d;
                    nearest = c;
                }
            }
            ++counts[nearest];
            sums[nearest].r += p.r;
            sums[nearest].g += p.g;
            sums[nearest].b += p.b;
        }
        for (std::size_t c = 0; c < centres.size(); ++c) {
            // A centre without members stays where it was, which also avoids dividing by zero. Its
            // count of 0 later drops it from the palette.
            if (counts[c] > 0) {
                const auto n = static_cast<float>(counts[c]);
                centres[c] = Point{sums[c].r / n, sums[c].g / n, sums[c].b / n};
            }
        }
    }
    // These counts belong to the assignment that produced the final means; points are not assigned
    // again after the last move.
    return counts;
}

// The centre with its saturation boosted (1 - (1 - s)^3) and stretched so its strongest channel is 255.
Rgb vivid(const Point& centre) {
    const float mx = centre.max();
    const float mn = centre.min();
    // Candidates have a strongest channel of at least 39, so the mean of any group of them is
    // above zero here.
    const float s = (mx - mn) / mx;
    const float t = 1.0F - s;
    const float t3 = (t * t) * t;
    const float boosted = 1.0F - t3;
    // The value the weakest channel ends at. For (200, 100, 100), s is 0.5, boosted is 0.875 and
    // low is 31.875, which gives (255, 32, 32).
    const float low = mx > 0.0F ? (1.0F - boosted) * 255.0F : 255.0F;
    // Kept at 1 or more so that a grey mean, where max equals min, does not divide by zero; it
    // comes out white.
    const float span = std::max(std::max(mx, 1.0F) - mn, 1.0F);
    const auto channel = [&](float c) { return round_clamp_u8((c - mn) / span * (255.0F - low) + low); };
    return Rgb{channel(centre.r), channel(centre.g), channel(centre.b)};
}

float distance(const Rgb& a, const Rgb& b) {
    return lighting::distance(a.red, a.green, a.blue, b.red, b.green, b.blue);
}

}  // namespace

std::vector<Rgb> palette_of(const RgbImage& working) {
    const auto points = candidates(working);
    if (points.empty()) {
        return {};
    }
    auto centres = initial_centres(points);
    const auto counts = settle(points, centres);

    struct Cluster {
        std::uint64_t size;
        Rgb color;
    };
    const auto all_pixels = static_cast<float>(kWorkingSide * kWorkingSide);
    std::vector<Cluster> kept;
    for (std::size_t c = 0; c < centres.size(); ++c) {
        // Every cluster can fail this, for example when there are 40 candidates or fewer, and the
        // palette is then empty although some pixels were saturated.
        if (static_cast<float>(counts[c]) / all_pixels >= kMinClusterShare) {
            kept.push_back(Cluster{counts[c], vivid(centres[c])});
        }
    }
    // Clusters of equal size keep the order in which their centres were seeded.
    std::ranges::stable_sort(kept, [](const Cluster& a, const Cluster& b) { return a.size > b.size; });

    std::vector<Rgb> picked;
    for (const auto& cluster : kept) {
        if (picked.size() == kMaxPaletteColors) {
            break;
        }
        // Compared after vivid, so shades of one hue can merge: (200, 100, 100) and (100, 50, 50)
        // both become (255, 32, 32). The first cluster meets an empty list and is taken, and a
        // skipped one leaves its place to a smaller one.
        const bool distinct = std::ranges::all_of(
            picked, [&](const Rgb& taken) { return distance(cluster.color, taken) >= kMinPickDistance; });
        if (distinct) {
            picked.push_back(cluster.color);
        }
    }
    return picked;
}

std::optional<std::vector<Rgb>> extract_palette(std::string_view bytes) {
    const auto image = decode_rgb(bytes);
    if (!image) {
        // None means the bytes could not be decoded; a decoded picture without usable colours
        // gives an empty list instead.
        return std::nullopt;
    }
    return palette_of(resize_to_working(*image));
}

}  // namespace lighting::palette
