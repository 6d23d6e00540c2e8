/*
 * Checks how JSON text becomes values and how values become text again: what the parsers accept,
 * which numbers convert to a given integer type, and what a dump does with member order and broken
 * UTF-8. Most cases sit in tables, and a failed parse or conversion shows as an empty
 * optional-like result rather than an exception. The tests share no state, so they can run in any
 * order.
 */
#include "runtime/text/json.h"

#include <gtest/gtest.h>

namespace {

using runtime::json::Duplicates;

struct ParseCase {
    const char* name;
    std::string text;
    bool accepted;
};

// Repeats are judged per object, not per document. In {"a":{"b":1},"a":2} the outer object's keys
// must still be remembered after the inner object closes, while [{"a":1},{"a":2}] holds two
// separate objects and passes.
TEST(JsonParse, AcceptsAndRefuses) {
    const std::vector<ParseCase> cases = {
        {"plain object", R"({"a":1,"b":[1,2]})", true},
        {"duplicate key", R"({"a":1,"a":2})", false},
        {"duplicate key nested", R"({"x":{"a":1,"b":2,"a":3}})", false},
        {"same key in sibling objects", R"([{"a":1},{"a":2}])", true},
        {"same key at two depths", R"({"a":{"a":1}})", true},
        {"duplicate after nested object closes", R"({"a":{"b":1},"a":2})", false},
        {"not json", "{", false},
        {"trailing garbage", "{} x", false},
        {"invalid utf-8 in string", "\"\xC3\x28\"", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runtime::json::parse(c.text).has_value(), c.accepted) << c.name;
        // The order-keeping parser must give the same verdict on every row, so a rule added to one
        // parser has to reach the other.
        EXPECT_EQ(runtime::json::parse_ordered(c.text).has_value(), c.accepted) << c.name;
    }
}

TEST(JsonParse, KeepLastAllowsRepeatedKeys) {
    const auto value = runtime::json::parse(R"({"a":1,"a":2})", Duplicates::keep_last);
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["a"], 2);
}

// A repeat of a listed key is refused at any depth, here inside an object within an array. Other
// keys fall back to the last value, so {"y":1,"y":2} reads as 2.
TEST(JsonParse, RefusingRepeatsOfNamedKeysOnly) {
    constexpr std::string_view kKeys[] = {"id", "name"};
    const std::vector<ParseCase> cases = {
        {"named key repeated", R"({"id":1,"id":2})", false},
        {"named key repeated in a nested object", R"({"x":[{"name":"a","name":"b"}]})", false},
        {"other key repeated keeps the last", R"({"id":1,"y":1,"y":2})", true},
        {"named key once per object", R"([{"id":1},{"id":2}])", true},
        {"not json", "{", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runtime::json::parse_refusing_repeats_of(c.text, kKeys).has_value(), c.accepted) << c.name;
    }
    const auto value = runtime::json::parse_refusing_repeats_of(R"({"y":1,"y":2})", kKeys);
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["y"], 2);
}

TEST(JsonParse, OrderedKeepsMemberOrder) {
    const auto value = runtime::json::parse_ordered(R"({"b":1,"a":2})");
    ASSERT_TRUE(value);
    EXPECT_EQ(runtime::json::dump(*value), R"({"b":1,"a":2})");
}

// A number that does not fit is refused, never wrapped or rounded: 256 as uint8 gives nullopt, not
// 0. A fraction part disqualifies even a whole value, so 1999.0 fails where 1999 passes.
TEST(JsonInteger, StrictRanges) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> u32;
        std::optional<std::int32_t> i32;
        std::optional<std::uint8_t> u8;
    };
    const std::vector<Case> cases = {
        {"0", 0u, 0, 0},
        {"1999", 1999u, 1999, std::nullopt},
        {"1999.0", std::nullopt, std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt, std::nullopt},
        {"-1", std::nullopt, -1, std::nullopt},
        {"255", 255u, 255, 255},
        {"256", 256u, 256, std::nullopt},
        {"4294967295", 4294967295u, std::nullopt, std::nullopt},
        {"4294967296", std::nullopt, std::nullopt, std::nullopt},
        {"-2147483648", std::nullopt, -2147483648, std::nullopt},
        {"\"7\"", std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto value = runtime::json::parse(c.text);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(runtime::json::as_integer<std::uint32_t>(*value), c.u32) << c.text;
        EXPECT_EQ(runtime::json::as_integer<std::int32_t>(*value), c.i32) << c.text;
        EXPECT_EQ(runtime::json::as_integer<std::uint8_t>(*value), c.u8) << c.text;
    }
    // This is 2^64 - 1, which a plain cast to int64 would turn into -1; the signed read must
    // refuse it and the unsigned one return it intact.
    EXPECT_EQ(runtime::json::as_integer<std::int64_t>(*runtime::json::parse("18446744073709551615")),
              std::nullopt);
    EXPECT_EQ(runtime::json::as_integer<std::uint64_t>(*runtime::json::parse("18446744073709551615")),
              18446744073709551615u);
}

// nlohmann's own dump throws on invalid UTF-8 by default. Here the bad byte \xFF becomes U+FFFD
// (EF BF BD), and so does a lead byte cut off at the string's end.
TEST(JsonDump, InvalidUtf8BecomesReplacementInsteadOfThrowing) {
    nlohmann::json value = {{"name", std::string("bad \xFF byte")}};
    EXPECT_EQ(runtime::json::dump(value), "{\"name\":\"bad \xEF\xBF\xBD byte\"}");
    nlohmann::ordered_json ordered = {{"z", std::string("\xC3")}, {"a", 1}};
    EXPECT_EQ(runtime::json::dump(ordered), "{\"z\":\"\xEF\xBF\xBD\",\"a\":1}");
}

}  // namespace
