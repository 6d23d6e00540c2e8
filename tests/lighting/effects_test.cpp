// The effect engine: what a theme shows at a moment, brightness, the fade, and the float-to-byte guard.
#include "lighting/effects.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lighting/color.h"

namespace {

using lighting::Effect;
using lighting::Rgb;
using lighting::Theme;
using namespace std::chrono_literals;

// Brightness is a percentage, 100 meaning full colour, and the last Theme member stays empty, so
// the cases differ only in effect, colours and brightness.
Theme theme(Effect effect, std::vector<std::string> colors, std::uint8_t brightness = 100) {
    return Theme{effect, std::move(colors), brightness, std::nullopt};
}

// A breath lasts 4 s and rises from 0.15 to full at 2 s, so 1 s gives 0.15 + 0.85 / 2 = 0.575, and
// 255 times that is 146.6, rounded to 147. Each breath takes the next colour in the list. A cycle
// spends 3 s between neighbouring colours, so 4.5 s is halfway from the second colour back to the
// first.
TEST(EffectColor, ExamplesAtChosenTimes) {
    struct Case {
        const char* what;
        Theme theme;
        float t;
        Rgb color;
    };
    // Times are chosen at peaks, ends and midpoints, where the expected byte can be worked out by
    // hand. At brightness 50, 0x65 is 101 and becomes 50.5, which must give 51.
    const Case cases[] = {
        {"breath starts at 0.15 (38.25)", theme(Effect::breathing, {"#ff0000"}), 0.0F, {38, 0, 0}},
        {"breath peaks at 2 s", theme(Effect::breathing, {"#ff0000"}), 2.0F, {255, 0, 0}},
        {"breath is back down at 4 s", theme(Effect::breathing, {"#ff0000"}), 4.0F, {38, 0, 0}},
        {"breath at 1 s is halfway up", theme(Effect::breathing, {"#ff0000"}), 1.0F, {147, 0, 0}},
        {"second breath shows the second colour",
         theme(Effect::breathing, {"#ff0000", "#0000ff"}),
         6.0F,
         {0, 0, 255}},
        {"third breath wraps to the first",
         theme(Effect::breathing, {"#ff0000", "#0000ff"}),
         10.0F,
         {255, 0, 0}},
        {"breathing dims with brightness", theme(Effect::breathing, {"#ff0000"}, 50), 2.0F, {128, 0, 0}},
        {"cycle halfway black to white", theme(Effect::cycle, {"#000000", "#ffffff"}), 1.5F, {128, 128, 128}},
        {"cycle holds the next colour at 3 s",
         theme(Effect::cycle, {"#000000", "#ffffff"}),
         3.0F,
         {255, 255, 255}},
        {"cycle wraps back from the last",
         theme(Effect::cycle, {"#000000", "#ffffff"}),
         4.5F,
         {128, 128, 128}},
        {"cycle with one colour is steady", theme(Effect::cycle, {"#12ab34"}), 7.7F, {0x12, 0xab, 0x34}},
        // 0.5 rounds to 1 before brightness halves it (0.25 unrounded would give 0).
        {"cycle rounds before brightness", theme(Effect::cycle, {"#000000", "#010101"}, 50), 1.5F, {1, 1, 1}},
        {"brightness rounds half away from zero",
         theme(Effect::static_color, {"#ff6500"}, 50),
         9.0F,
         {128, 51, 0}},
        {"gradient shows the first colour",
         theme(Effect::gradient, {"#00ff00", "#0000ff"}),
         5.0F,
         {0, 255, 0}},
        {"sync shows the first colour", theme(Effect::sync, {"#00ff00", "#0000ff"}), 5.0F, {0, 255, 0}},
        {"wallpaper shows the first colour", theme(Effect::wallpaper, {"#00ff00"}), 5.0F, {0, 255, 0}},
        {"colours that do not parse are skipped",
         theme(Effect::static_color, {"red", "#0000FF"}),
         0.0F,
         {0, 0, 255}},
        {"no colour that parses is black", theme(Effect::breathing, {"#12345"}), 2.0F, {0, 0, 0}},
        {"brightness 0 is black", theme(Effect::static_color, {"#ffffff"}, 0), 0.0F, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The comparison is exact, so a change in the rounding order or in a period shows up as a
        // difference of one or more.
        EXPECT_EQ(lighting::effect_color(c.theme, c.t), c.color) << c.what;
    }
}

// The expected values 2.5 and 3600.25 are exact in a float, so plain equality is enough.
TEST(EffectClock, SecondsSinceCountsWholeSecondsAndNanosAndNeverGoesBelowZero) {
    const lighting::EffectInstant start{10s};
    EXPECT_EQ(lighting::seconds_since(start, start + 2500ms), 2.5F);
    EXPECT_EQ(lighting::seconds_since(start, start + 1h + 250ms), 3600.25F);
    // A start that lies after the current instant counts as zero elapsed time, so an effect is
    // never asked for a negative moment.
    EXPECT_EQ(lighting::seconds_since(start, start - 1s), 0.0F);
}

// The second argument of tick_color starts the effect clock and the Fade carries its own start.
// Both are the same instant here, and the static theme keeps the target fixed, so only the blend
// changes.
TEST(Fade, RunsLinearlyForSixTenthsAndThenEnds) {
    const lighting::EffectInstant start{100s};
    const auto blue = theme(Effect::static_color, {"#0000ff"});
    const std::optional<lighting::Fade> from_red = lighting::Fade{Rgb{255, 0, 0}, start};

    const auto at_start = lighting::tick_color(blue, start, from_red, start);
    EXPECT_EQ(at_start.color, (Rgb{255, 0, 0}));
    EXPECT_FALSE(at_start.fade_finished);

    const auto halfway = lighting::tick_color(blue, start, from_red, start + 300ms);
    EXPECT_EQ(halfway.color, (Rgb{128, 0, 128}));  // 127.5 each way, rounded away from zero
    EXPECT_FALSE(halfway.fade_finished);

    // The end is inclusive: at exactly 600 ms the target is shown in full and the finish is
    // reported in the same tick.
    const auto end = lighting::tick_color(blue, start, from_red, start + 600ms);
    EXPECT_EQ(end.color, (Rgb{0, 0, 255}));
    EXPECT_TRUE(end.fade_finished);

    // A clock read before the fade began counts as no time: the old colour, fade still running.
    const auto early = lighting::tick_color(blue, start, from_red, start - 50ms);
    EXPECT_EQ(early.color, (Rgb{255, 0, 0}));
    EXPECT_FALSE(early.fade_finished);

    // fade_finished reports that a fade has ended on this tick, so it stays false when there was
    // no fade at all.
    const auto plain = lighting::tick_color(blue, start, std::nullopt, start + 300ms);
    EXPECT_EQ(plain.color, (Rgb{0, 0, 255}));
    EXPECT_FALSE(plain.fade_finished);
}

TEST(Fade, FollowsTheAnimatedColourAndCountsUpAsWellAsDown) {
    // Fading from dark to a breathing red: the target moves with the effect clock.
    const lighting::EffectInstant start{5s};
    const auto breathing = theme(Effect::breathing, {"#ff0000"});
    // Red has to climb from 0 while green falls from 200, so a blend that handles only one
    // direction, for instance through unsigned subtraction, fails here.
    const std::optional<lighting::Fade> from_dark = lighting::Fade{Rgb{0, 200, 0}, start};
    const auto tick = lighting::tick_color(breathing, start, from_dark, start + 300ms);
    const Rgb target = lighting::effect_color(breathing, 0.3F);
    // The expected red comes from effect_color at the same 0.3 s, so the test holds the blend to
    // the moving target without repeating the breathing curve. Halfway, green is 200 * 0.5 = 100.
    EXPECT_EQ(tick.color.red, lighting::round_clamp_u8(static_cast<float>(target.red) * 0.5F));
    EXPECT_EQ(tick.color.green, 100);
}

// Converting a float outside the byte range to an integer is undefined in C++, so clamping has to
// come before the cast. NaN needs its own answer because comparisons with it are false and an
// ordinary clamp lets it through.
TEST(ChannelGuard, RoundsHalfAwayClampsAndMapsNanToZero) {
    struct Case {
        float value;
        std::uint8_t byte;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // 0.49999997 is the float just below one half: adding 0.5 in float arithmetic gives exactly 1,
    // so rounding by adding and truncating would return 1 instead of 0.
    const Case cases[] = {
        {50.5F, 51},
        {127.5F, 128},
        {0.49999997F, 0},
        {254.5F, 255},
        {255.4F, 255},
        {300.0F, 255},
        {-0.5F, 0},
        {-20.0F, 0},
        {inf, 255},
        {-inf, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lighting::round_clamp_u8(c.value), c.byte) << c.value;
    }
    EXPECT_EQ(lighting::apply_gain(Rgb{255, 101, 0}, 0.5F), (Rgb{128, 51, 0}));
    // A NaN gain turns each channel into NaN and so into black, while a gain of 2 takes 200 to
    // 400, which is held at 255, and 1 to 2.
    EXPECT_EQ(lighting::apply_gain(Rgb{200, 100, 1}, std::nanf("")), (Rgb{0, 0, 0}));
    EXPECT_EQ(lighting::apply_gain(Rgb{200, 100, 1}, 2.0F), (Rgb{255, 200, 2}));
}

// Each channel takes two digits, so 0x0C keeps its leading zero and the text is always seven
// characters long.
TEST(HexColor, ProducedColoursAreLowerCase) {
    EXPECT_EQ(lighting::format_hex_color(Rgb{0xAB, 0x0C, 0xFF}), "#ab0cff");
    EXPECT_EQ(lighting::format_hex_color(Rgb{}), "#000000");
}

}  // namespace
