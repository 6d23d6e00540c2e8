#pragma once
// The effect engine: the colour a theme shows at a moment, and the fade from the previous colour after a
// theme change. Pure functions of the theme and the clock readings; the lighting manager holds the state.

#include <chrono>
#include <optional>

#include "lighting/theme.h"

namespace lighting {

using EffectInstant = std::chrono::steady_clock::time_point;

inline constexpr float kBreathSeconds = 4.0F;
inline constexpr float kCycleStepSeconds = 3.0F;
inline constexpr float kFadeSeconds = 0.6F;

// Seconds from `start` to `now` as a 32-bit float (whole seconds plus nanoseconds / 1e9); 0 when `now` is
// earlier.
[[nodiscard]] float seconds_since(EffectInstant start, EffectInstant now);

// The theme's colour `t` seconds after its effect clock started, brightness applied. Breathing shows one
// colour per 4 s breath at a level from 0.15 to 1 and back; cycle cross-fades from colour to colour every
// 3 s; the other effects show the first colour. Colours that do not parse are skipped; none left: black.
[[nodiscard]] Rgb effect_color(const Theme& theme, float t);

// `elapsed` seconds into the fade from `from` to `to`: linear over kFadeSeconds, then `to`.
[[nodiscard]] Rgb fade_color(Rgb from, Rgb to, float elapsed);

// A fade in progress: the colour published when the theme changed, and when that was.
struct Fade {
    Rgb from;
    EffectInstant started;
};

struct TickColor {
    Rgb color;
    // The fade has run its course: the manager drops it and sends the plain colour to every device at once.
    bool fade_finished = false;
};

// The colour of one tick of the manager.
[[nodiscard]] TickColor tick_color(const Theme& theme, EffectInstant effect_start,
                                   const std::optional<Fade>& fade, EffectInstant now);

}  // namespace lighting
