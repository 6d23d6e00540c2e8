/*
 * Computes the colour to show at a moment from a theme and clock readings, keeping no state.
 * tick_color turns the clocks into seconds, effect_color picks a base colour and applies
 * brightness, and fade_color blends towards that result. The fade's target is therefore the
 * effect's current colour, which may itself be moving. The breathing and cycle helpers need a
 * non-empty colour list, which effect_color ensures before it calls them.
 */
#include "lighting/effects.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "lighting/color.h"

namespace lighting {

namespace {

std::vector<Rgb> parsed_colors(const Theme& theme) {
    std::vector<Rgb> colors;
    colors.reserve(theme.colors.size());
    for (const auto& text : theme.colors) {
        if (auto color = parse_hex_color(text)) {
            colors.push_back(*color);
        }
    }
    return colors;
}

// floor(t / period) modulo n, for t >= 0.
std::size_t period_index(float t, float period, std::size_t n) {
    // n must not be 0. With a period of 4 and two colours, t = 9 gives floor(2.25) = 2, and 2
    // modulo 2 is the first colour again.
    return static_cast<std::size_t>(std::floor(t / period)) % n;
}

Rgb breathing(const std::vector<Rgb>& colors, float t) {
    const Rgb color = colors[period_index(t, kBreathSeconds, colors.size())];
    const float phase = 2.0F * std::numbers::pi_v<float> * std::fmod(t, kBreathSeconds) / kBreathSeconds;
    // The cosine starts at 1, giving level 0.15, and reaches -1 after 2 s, giving level 1. The
    // colour changes at the breath's start, where the level is lowest, so the jump is least
    // visible.
    const float level = (0.5F - 0.5F * std::cos(phase)) * 0.85F + 0.15F;
    return apply_gain(color, level);
}

float mix(std::uint8_t from, std::uint8_t to, float k) {
    const float start = static_cast<float>(from);
    return start + (static_cast<float>(to) - start) * k;
}

Rgb cycle(const std::vector<Rgb>& colors, float t) {
    const std::size_t k = period_index(t, kCycleStepSeconds, colors.size());
    const Rgb from = colors[k];
    // The modulo wraps the last colour to the first. With three colours, t = 7 gives k = 2 and f
    // of about 0.33, a third of the way from the third to the first. A single colour blends with
    // itself.
    const Rgb to = colors[(k + 1) % colors.size()];
    const float steps = t / kCycleStepSeconds;
    const float f = steps - std::trunc(steps);
    return Rgb{round_clamp_u8(mix(from.red, to.red, f)), round_clamp_u8(mix(from.green, to.green, f)),
               round_clamp_u8(mix(from.blue, to.blue, f))};
}

}  // namespace

float seconds_since(EffectInstant start, EffectInstant now) {
    if (now <= start) {
        return 0.0F;
    }
    const auto elapsed = now - start;
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
    return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9F;
}

Rgb effect_color(const Theme& theme, float t) {
    const auto colors = parsed_colors(theme);
    if (colors.empty()) {
        return Rgb{};
    }
    Rgb base = colors.front();
    if (theme.effect == Effect::breathing) {
        base = breathing(colors, t);
    } else if (theme.effect == Effect::cycle) {
        base = cycle(colors, t);
    }
    return apply_gain(base, static_cast<float>(theme.brightness) / 100.0F);
}

Rgb fade_color(Rgb from, Rgb to, float elapsed) {
    if (elapsed >= kFadeSeconds) {
        return to;
    }
    // Negative or NaN input gives 0, which shows the starting colour; 0.3 s gives 0.5.
    const float k = elapsed > 0.0F ? elapsed / kFadeSeconds : 0.0F;
    return Rgb{round_clamp_u8(mix(from.red, to.red, k)), round_clamp_u8(mix(from.green, to.green, k)),
               round_clamp_u8(mix(from.blue, to.blue, k))};
}

TickColor tick_color(const Theme& theme, EffectInstant effect_start, const std::optional<Fade>& fade,
                     EffectInstant now) {
    const Rgb color = effect_color(theme, seconds_since(effect_start, now));
    if (!fade) {
        return TickColor{color};
    }
    const float elapsed = seconds_since(fade->started, now);
    return TickColor{fade_color(fade->from, color, elapsed), elapsed >= kFadeSeconds};
}

}  // namespace lighting
