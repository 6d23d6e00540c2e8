/*
 * Pins the JSON form of lighting themes and the text forms of their parts. Reading and judging are
 * two steps: theme_from_json_text checks shape and types, then theme_is_valid checks ranges and
 * colours, so a theme can read well and still be invalid. The writer is held to exact strings, and
 * its output is fed back to the reader so that both stay on one format. Name lookups and hex
 * colour parsing are tested directly, and no state is shared between tests.
 */
#include "lighting/theme.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using lighting::Theme;

TEST(Theme, ReaderAcceptsAndRefuses) {
    struct Case {
        const char* text;
        bool reads;
        bool valid;  // theme_is_valid, when it reads
    };
    // Brightness must be a whole number that fits 0 to 255 to be read at all: 255 reads, while
    // 256, -1, 50.0 and 1e2 do not. Validity then narrows it to at most 100. Themes may also come
    // as an array of effect, colours, brightness and an optional vividness, so three or four
    // elements read, but two or five do not. Unknown keys are ignored, whereas a repeated "effect"
    // is refused.
    const std::vector<Case> cases = {
        {R"({"effect":"static","colors":["#FF0000"],"brightness":100})", true, true},
        {R"({"effect":"wallpaper","colors":["#aBcDeF","#000000","#111111"],"brightness":0,"vividness":"subtle"})",
         true, true},
        {R"({"effect":"static","colors":["#FF0000"],"brightness":100,"vividness":null})", true, true},
        {R"({"effect":"static","colors":["#FF0000"],"brightness":100,"unknown":[1,2]})", true, true},
        {R"({"effect":"static","colors":["#FF0000"],"brightness":101})", true, false},
        {R"({"effect":"static","colors":["#FF0000"],"brightness":255})", true, false},
        {R"({"effect":"static","colors":[],"brightness":1})", true, false},
        {R"({"effect":"static","colors":["#1","#2","#3","#4"],"brightness":1})", true, false},
        {R"({"effect":"static","colors":["#FF000"],"brightness":1})", true, false},
        {R"({"effect":"static","colors":["FF0000"],"brightness":1})", true, false},
        {R"(["static",["#FF0000"],100])", true, true},
        {R"(["static",["#FF0000"],100,null])", true, true},
        {R"(["static",["#FF0000"],100,"vivid"])", true, true},
        {R"(["static",["#FF0000"]])", false, false},
        {R"(["static",["#FF0000"],100,"vivid",1])", false, false},
        {R"({"effect":"static","colors":["#FF0000"],"brightness":256})", false, false},
        {R"({"effect":"static","colors":["#FF0000"],"brightness":-1})", false, false},
        {R"({"effect":"static","colors":["#FF0000"],"brightness":50.0})", false, false},
        {R"({"effect":"static","colors":["#FF0000"],"brightness":1e2})", false, false},
        {R"({"effect":"static","colors":["#FF0000"],"brightness":"50"})", false, false},
        {R"({"effect":"static","colors":"#FF0000","brightness":50})", false, false},
        {R"({"effect":"static","colors":[1],"brightness":50})", false, false},
        {R"({"effect":"strobe","colors":["#FF0000"],"brightness":50})", false, false},
        {R"({"effect":"static","colors":["#FF0000"],"brightness":50,"vividness":"loud"})", false, false},
        {R"({"colors":["#FF0000"],"brightness":50})", false, false},
        {R"({"effect":"static","brightness":50})", false, false},
        {R"({"effect":"static","colors":["#FF0000"]})", false, false},
        {R"({"effect":"static","colors":["#FF0000"],"brightness":50,"effect":"sync"})", false, false},
        {R"("static")", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        const auto theme = lighting::theme_from_json_text(c.text);
        EXPECT_EQ(theme.has_value(), c.reads) << c.text;
        // Validity is only asked of a theme that was read, so the valid column has no effect in
        // rows where reads is false.
        if (theme) {
            EXPECT_EQ(lighting::theme_is_valid(*theme), c.valid) << c.text;
        } else {
            EXPECT_FALSE(theme.error().empty()) << c.text;
        }
    }
}

TEST(Theme, WriterKeepsOrderAndLeavesOutMissingVividness) {
    // The mixed-case colour shows that the writer passes colour text through without changing its
    // case.
    const Theme plain{lighting::Effect::gradient, {"#aBcDeF", "#000000"}, 40, std::nullopt};
    EXPECT_EQ(lighting::theme_to_json(plain).dump(),
              R"({"effect":"gradient","colors":["#aBcDeF","#000000"],"brightness":40})");
    Theme vivid = plain;
    vivid.vividness = lighting::Vividness::balanced;
    EXPECT_EQ(
        lighting::theme_to_json(vivid).dump(),
        R"({"effect":"gradient","colors":["#aBcDeF","#000000"],"brightness":40,"vividness":"balanced"})");

    // The round trip covers both forms, since a left-out vividness must come back as no value.
    for (const Theme& theme : {plain, vivid}) {
        const auto back = lighting::theme_from_json_text(lighting::theme_to_json(theme).dump());
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == theme);
    }

    // A missing theme is written as null, unlike a missing vividness, which is left out. The
    // ordered object keeps "theme" before "other"; a sorting one would swap them.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    lighting::json_write_opt_theme_entry(object, "theme", std::nullopt);
    lighting::json_write_opt_theme_entry(object, "other", plain);
    EXPECT_EQ(
        object.dump(),
        R"({"theme":null,"other":{"effect":"gradient","colors":["#aBcDeF","#000000"],"brightness":40}})");
}

// The enumerator is static_color because static is a C++ keyword, but its text is plain "static".
// Lookups need an exact match: a capital letter or a trailing space gives no value.
TEST(Theme, NamesInTheirFixedOrder) {
    EXPECT_EQ(lighting::name(lighting::Effect::static_color), "static");
    EXPECT_EQ(lighting::name(lighting::Effect::wallpaper), "wallpaper");
    EXPECT_EQ(lighting::name(lighting::Vividness::vivid), "vivid");
    EXPECT_EQ(lighting::name(lighting::LightingSource::dualsense), "dualsense");
    EXPECT_EQ(lighting::source_from_name("chroma"), lighting::LightingSource::chroma);
    EXPECT_EQ(lighting::source_from_name("Chroma"), std::nullopt);
    EXPECT_EQ(lighting::effect_from_name("sync"), lighting::Effect::sync);
    EXPECT_EQ(lighting::vividness_from_name("subtle "), std::nullopt);
}

TEST(Color, ParseTable) {
    struct Case {
        const char* text;
        std::optional<lighting::Rgb> rgb;
    };
    // Accepted text is exactly a # and six hex digits in either case, so "#A0b1C2" gives 160, 177,
    // 194. The "+0" row has the right length and guards against number conversions that accept a
    // sign.
    const std::vector<Case> cases = {
        {"#A0b1C2", lighting::Rgb{0xA0, 0xB1, 0xC2}},
        {"#000000", lighting::Rgb{0, 0, 0}},
        {"#ffffff", lighting::Rgb{255, 255, 255}},
        {"A0b1C2", std::nullopt},
        {"#A0b1C2 ", std::nullopt},
        {"#A0b1C", std::nullopt},
        {"#A0b1C2D", std::nullopt},
        {"#+0b1C2", std::nullopt},
        {"#G0b1C2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lighting::parse_hex_color(c.text), c.rgb) << c.text;
    }
}

}  // namespace
