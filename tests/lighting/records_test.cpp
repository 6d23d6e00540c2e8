// The lighting gate and the calibration records' JSON forms.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lighting/calibration.h"
#include "lighting/feature.h"
#include "runtime/text/json.h"

namespace {

using lighting::CalibrationView;
using lighting::Correction;
using lighting::LightingSource;
using lighting::Target;

// The name may stand anywhere in the list but must match as a whole: another case, a trailing
// space or a longer word leaves the gate closed, as does an empty list.
TEST(LightingGate, OnlyTheExactFeatureNameOpensIt) {
    struct Case {
        std::vector<std::string> features;
        bool enabled;
    };
    const Case cases[] = {
        {{"lighting"}, true},   {{"polls", "lighting"}, true}, {{"Lighting"}, false},
        {{"lighting "}, false}, {{"lightings"}, false},        {{}, false},
    };
    for (const auto& c : cases) {
        // back() on an empty vector is undefined, so the empty case gets its own label.
        EXPECT_EQ(lighting::feature_enabled(c.features), c.enabled)
            << (c.features.empty() ? "(empty)" : c.features.back());
    }
}

TEST(TargetReader, ObjectAndArrayForms) {
    // 4294967295 is the largest 32-bit unsigned value, which makes the 4294967296 below the first
    // one too large.
    const Target expected{LightingSource::chroma, "kbd-1", 4294967295U};
    struct Case {
        const char* text;
        bool ok;
    };
    // Objects may order their keys freely and carry unknown ones, but a missing or repeated key
    // fails, even when the repeat has the same value. Arrays go by position and need exactly three
    // elements. A fan written as 1.0 is refused although it equals a whole number, and source
    // names are case-sensitive.
    const Case cases[] = {
        {R"({"source":"chroma","device_id":"kbd-1","fan":4294967295})", true},
        {R"({"fan":4294967295,"device_id":"kbd-1","source":"chroma","extra":[1,2]})", true},
        {R"(["chroma","kbd-1",4294967295])", true},
        {R"(["chroma","kbd-1"])", false},
        {R"(["chroma","kbd-1",4294967295,null])", false},
        {R"({"source":"chroma","device_id":"kbd-1"})", false},
        {R"({"source":"chroma","device_id":"kbd-1","fan":4294967296})", false},
        {R"({"source":"chroma","device_id":"kbd-1","fan":-1})", false},
        {R"({"source":"chroma","device_id":"kbd-1","fan":1.0})", false},
        {R"({"source":"Chroma","device_id":"kbd-1","fan":1})", false},
        {R"({"source":"chroma","device_id":7,"fan":1})", false},
        {R"({"source":"chroma","source":"chroma","device_id":"kbd-1","fan":1})", false},
        {R"("chroma")", false},
    };
    for (const auto& c : cases) {
        const auto target = lighting::target_from_json_text(c.text);
        // Stops the test on a mismatch, so the dereference below never meets an empty result.
        ASSERT_EQ(target.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(*target, expected) << c.text;
        }
    }
}

TEST(CorrectionReader, GainsAndShapes) {
    struct Case {
        const char* text;
        bool ok;
        // Compared only when `ok` is true; the refused cases leave it zeroed.
        std::array<float, 3> gain;
    };
    // The reader checks shape and type, not range: 1.0001 and -0.5 are accepted. 1.00000001
    // becomes exactly 1.0F, because floats just above 1 are about 0.00000012 apart. A null gain is
    // refused, so a record written with a NaN or infinite gain does not read back.
    const Case cases[] = {
        {R"({"source":"aura","device_id":"d","fan":0,"gain":[1,0.5,0]})", true, {1.0F, 0.5F, 0.0F}},
        {R"(["aura","d",0,[0.8,0.25,1]])", true, {0.8F, 0.25F, 1.0F}},
        // Read as 32-bit floats; the range is tested later, on the float.
        {R"(["aura","d",0,[1.00000001,1.0001,-0.5]])", true, {1.0F, 1.0001F, -0.5F}},
        {R"(["aura","d",0,[1,0.5]])", false, {}},
        {R"(["aura","d",0,[1,0.5,0,1]])", false, {}},
        {R"(["aura","d",0,[1,"0.5",0]])", false, {}},
        {R"(["aura","d",0,[1,null,0]])", false, {}},
        {R"(["aura","d",0])", false, {}},
        {R"(["aura","d",0,[1,1,1],null])", false, {}},
        {R"({"source":"aura","device_id":"d","fan":0})", false, {}},
        {R"({"source":"aura","device_id":"d","fan":0,"gain":[1,1,1],"gain":[0,0,0]})", false, {}},
        {R"({"source":"hue","device_id":"d","fan":0,"gain":[1,1,1]})", false, {}},
    };
    for (const auto& c : cases) {
        const auto correction = lighting::correction_from_json_text(c.text);
        ASSERT_EQ(correction.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(correction->source, LightingSource::aura);
            EXPECT_EQ(correction->gain, c.gain) << c.text;
        }
    }
}

TEST(CorrectionRange, IsTestedOnTheThirtyTwoBitValue) {
    struct Case {
        const char* gain;
        bool in_range;
    };
    // Both ends count as in range. 1.00000001 passes because it is already 1.0F when tested, while
    // 1.0001 stays above 1. 1e39 is beyond the largest float, about 3.4e38, yet the text still
    // reads and only the range test turns it down.
    const Case cases[] = {
        {"[0,0,0]", true},         {"[1,1,1]", true},        {"[1.00000001,0.5,0]", true},
        {"[1.0001,0.5,0]", false}, {"[0,-0.0001,0]", false}, {"[0,0,1e39]", false},
    };
    for (const auto& c : cases) {
        const auto correction =
            lighting::correction_from_json_text(std::string(R"(["icue","d",1,)") + c.gain + "]");
        // Reading must succeed even for gains out of range, so that a false below comes from the
        // range test and not from the parser.
        ASSERT_TRUE(correction) << c.gain;
        EXPECT_EQ(lighting::gains_in_range(*correction), c.in_range) << c.gain;
    }
    // JSON has no way to write NaN, so this record is built by hand. Every ordered comparison with
    // NaN is false, so a test that only looked for gains below 0 or above 1 would let it through.
    Correction nan;
    nan.gain[1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(lighting::gains_in_range(nan));
}

TEST(CorrectionWriter, KeyOrderAndShortestGains) {
    struct Case {
        std::array<float, 3> gain;
        const char* written;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Gains use the fewest digits that identify the float: 0.8F is written as 0.8, not as the
    // longer decimal its double value would give. Whole numbers keep their ".0", and NaN and both
    // infinities become null.
    const Case cases[] = {
        {{1.0F, 0.5F, 0.0F}, "[1.0,0.5,0.0]"},
        {{0.8F, 0.1F, 0.3F}, "[0.8,0.1,0.3]"},
        {{1.0F / 3.0F, 0.7F, 0.01F}, "[0.33333334,0.7,0.01]"},
        {{std::nanf(""), inf, -inf}, "[null,null,null]"},
    };
    for (const auto& c : cases) {
        const Correction correction{LightingSource::dualsense, "pad", 2, c.gain};
        // Comparing the whole text fixes the key order as well as the values.
        EXPECT_EQ(
            runtime::json::dump(lighting::correction_to_json(correction)),
            std::string(R"({"source":"dualsense","device_id":"pad","fan":2,"gain":)") + c.written + "}");
    }
    // What is written reads back to the same floats.
    const Correction round_trip{LightingSource::govee, "H6159", 7, {0.8F, 0.33333334F, 1.0F}};
    const auto text = runtime::json::dump(lighting::correction_to_json(round_trip));
    EXPECT_EQ(lighting::correction_from_json_text(text), round_trip);
}

TEST(CalibrationViewReader, OnlyIsOptionalAndNestedRecordsUseEitherForm) {
    // The two raw strings join into one text. It mixes an array and an object in the same
    // corrections list and adds an unknown key, which is ignored.
    const auto full = lighting::calibration_view_from_json_text(
        R"({"color":"#FF00aa","corrections":[["icue","a",1,[1,0.5,0]],)"
        R"({"source":"govee","device_id":"b","fan":2,"gain":[0,0,1]}],"only":[["icue","a",1]],"x":1})");
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->color, "#FF00aa");
    ASSERT_EQ(full->corrections.size(), 2U);
    EXPECT_EQ(full->corrections[1].source, LightingSource::govee);
    EXPECT_EQ(full->only, (std::vector<Target>{{LightingSource::icue, "a", 1}}));

    struct Case {
        const char* text;
        bool ok;
    };
    // The array form takes two or three elements, the third being `only`. One bad record inside
    // either list fails the whole view, and repeated keys are refused at both levels. An `only` of
    // {} fails because it is not a list.
    const Case cases[] = {
        {R"({"color":"#000000","corrections":[]})", true},
        {R"({"color":"#000000","corrections":[],"only":null})", true},
        {R"(["not a colour",[]])", true},  // the colour is checked by whoever builds a theme from it
        {R"(["#000000",[],null])", true},
        {R"(["#000000",[],[],1])", false},
        {R"(["#000000"])", false},
        {R"({"corrections":[]})", false},
        {R"({"color":"#000000","corrections":[["icue","a",1,[1,1]]]})", false},
        {R"({"color":"#000000","corrections":[],"only":[["icue","a"]]})", false},
        {R"({"color":"#000000","corrections":[],"only":{}})", false},
        {R"({"color":"#000000","corrections":[{"source":"icue","device_id":"a","fan":1,"fan":2,"gain":[1,1,1]}]})",
         false},
        {R"({"color":"#000000","color":"#000000","corrections":[]})", false},
    };
    for (const auto& c : cases) {
        const auto view = lighting::calibration_view_from_json_text(c.text);
        EXPECT_EQ(view.has_value(), c.ok) << c.text;
    }
    // The loop above checks only that the text is accepted; this shows that null gives nullopt and
    // not an empty list of targets.
    const auto absent = lighting::calibration_view_from_json_text(R"(["#000000",[],null])");
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->only, std::nullopt);
}

}  // namespace
