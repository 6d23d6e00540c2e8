/*
 * Pins the KeyValues parser, its lookups and the strict reader that turns decimal text into
 * integers. Input goes through parse(), which gives either a list of entries or an error with no
 * entries; render() flattens the entries into one string for the table of cases. Lookups start at
 * root_object(), which can be null, so a test checks ok() first and the pointer next. The depth
 * test builds its input from kMaxDepth and so follows a change of that limit.
 */
#include "steam_local/keyvalues.h"

#include <string>

#include <gtest/gtest.h>

#include "runtime/text/decimal.h"

namespace {

using steam_local::keyvalues::Entry;
using steam_local::keyvalues::ParseError;
using steam_local::keyvalues::Value;

// A compact rendering of a parsed tree: k=v pairs, objects in braces, so each table row states the whole
// result in one string.
std::string render(const std::vector<Entry>& entries) {
    std::string out;
    for (const Entry& e : entries) {
        // Each entry adds at least "=", so out is empty just before the first one and a comma
        // stands between entries, not in front of them.
        if (!out.empty()) {
            out += ',';
        }
        out += e.key + "=";
        // A value is either an object or a text, so a null as_object() means that as_text() can be
        // dereferenced. Objects recurse, and an empty one renders as {}.
        if (const auto* object = e.value.as_object()) {
            out += "{" + render(*object) + "}";
        } else {
            out += "'" + *e.value.as_text() + "'";
        }
    }
    return out;
}

struct ParseCase {
    const char* label;
    std::string input;
    std::string tree;  // expected rendering when parsing succeeds
    std::optional<ParseError> error;
};

TEST(KeyValuesReader, ParsesAndRefusesAsDocumented) {
    // Some refused rows have more than one thing wrong and so fix which error is reported: the
    // truncated file leaves both a string and a brace open, and the string wins. The same brace
    // error covers a missing and a surplus "}". In the invalid UTF-8 row, 0xC3 calls for a
    // continuation byte and 0x28 is not one.
    const ParseCase cases[] = {
        {"nested objects",
         "\"a\"\n{\n\t\"b\"\t\t\"1\"\n\t\"c\" { \"d\" \"x\" }\n}\n",
         "a={b='1',c={d='x'}}",
         {}},
        {"escapes", R"("k" "q\"b\\s\nn\tt")", "k='q\"b\\s\nn\tt'", {}},
        {"unknown escape keeps backslash", R"("p" "C:\Games\x")", "p='C:\\Games\\x'", {}},
        {"windows path with doubled backslashes", R"("p" "D:\\Steam")", "p='D:\\Steam'", {}},
        {"bare words", "root { key value other \"q\" }", "root={key='value',other='q'}", {}},
        {"comments", "// head\n\"a\" // after key\n{ \"b\" \"1\" // tail\n}\n", "a={b='1'}", {}},
        {"comment marker inside a string", "\"a\" \"x//y\"", "a='x//y'", {}},
        {"CRLF line ends", "\"a\"\r\n{\r\n\t\"b\"\t\"1\"\r\n}\r\n", "a={b='1'}", {}},
        {"byte-order mark", "\xEF\xBB\xBF\"a\" { }", "a={}", {}},
        {"string may span lines", "\"a\" \"l1\nl2\"", "a='l1\nl2'", {}},
        {"empty text", "", "", {}},
        {"several top-level pairs", "\"a\" \"1\" \"b\" { }", "a='1',b={}", {}},
        {"unterminated string", "\"a\" { \"b\" \"1 }", "", ParseError::unterminated_string},
        {"missing closing brace", "\"a\" { \"b\" \"1\"", "", ParseError::unbalanced_braces},
        {"extra closing brace", "\"a\" { } }", "", ParseError::unbalanced_braces},
        {"key without value at end", "\"a\" { \"b\" \"1\" } \"c\"", "", ParseError::missing_value},
        {"key without value before brace", "\"a\" { \"b\" }", "", ParseError::missing_value},
        {"object in key position", "\"a\" { { } }", "", ParseError::missing_value},
        {"invalid UTF-8", "\"a\" \"\xC3\x28\"", "", ParseError::invalid_utf8},
        {"truncated file", "\"AppState\"\n{\n\t\"appid\"\t\t\"44", "", ParseError::unterminated_string},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto parsed = steam_local::keyvalues::parse(c.input);
        if (c.error) {
            EXPECT_EQ(parsed.error, c.error);
            // A failed parse hands back no partial tree, so the readable start of a broken file
            // cannot pass for its content.
            EXPECT_TRUE(parsed.entries.empty());
        } else {
            ASSERT_TRUE(parsed.ok()) << steam_local::keyvalues::to_string(*parsed.error);
            EXPECT_EQ(render(parsed.entries), c.tree);
        }
    }
}

TEST(KeyValuesReader, NestingIsBounded) {
    std::string deep;
    // The <= makes kMaxDepth + 1 opening braces, one level more than is allowed.
    for (std::size_t i = 0; i <= steam_local::keyvalues::kMaxDepth; ++i) {
        deep += "\"k\" { ";
    }
    // No brace is closed here either, yet the answer is too_deep and not unbalanced_braces: the
    // depth error takes precedence over the missing ends.
    EXPECT_EQ(steam_local::keyvalues::parse(deep).error, ParseError::too_deep);
    // One level less is accepted once it is closed.
    std::string ok;
    for (std::size_t i = 0; i < steam_local::keyvalues::kMaxDepth; ++i) {
        ok += "\"k\" { ";
    }
    // One closing brace for each of the kMaxDepth objects opened above.
    ok += std::string(steam_local::keyvalues::kMaxDepth, '}');
    EXPECT_TRUE(steam_local::keyvalues::parse(ok).ok());
}

TEST(KeyValuesReader, LookupsAreCaseSensitiveAndFirstWins) {
    const auto top = steam_local::keyvalues::parse(
        R"("AppState" { "name" "first" "Name" "upper" "name" "second" "o" { } })");
    ASSERT_TRUE(top.ok());
    const Value* root = steam_local::keyvalues::root_object(top.entries);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(*root->find_text("name"), "first");
    EXPECT_EQ(*root->find_text("Name"), "upper");
    EXPECT_EQ(root->find_text("NAME"), nullptr);
    EXPECT_EQ(root->find_text("o"), nullptr);  // an object is not a text
    EXPECT_NE(root->find_object("o"), nullptr);
    EXPECT_EQ(root->find_object("name"), nullptr);

    // A file whose first pair holds a string has no root object.
    const auto flat = steam_local::keyvalues::parse(R"("a" "1" "b" { })");
    ASSERT_TRUE(flat.ok());
    EXPECT_EQ(steam_local::keyvalues::root_object(flat.entries), nullptr);
}

TEST(StrictDecimal, AcceptsOnlySignAndDigits) {
    using runtime::parse_decimal;
    EXPECT_EQ(parse_decimal<std::int64_t>("42"), 42);
    EXPECT_EQ(parse_decimal<std::int64_t>("+42"), 42);
    EXPECT_EQ(parse_decimal<std::int64_t>("-42"), -42);
    EXPECT_EQ(parse_decimal<std::int64_t>("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parse_decimal<std::int64_t>("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(parse_decimal<std::uint32_t>("4294967295"), 4294967295U);
    // Leading zeros are plain decimal digits, not an octal mark.
    EXPECT_EQ(parse_decimal<std::uint32_t>("+007"), 7U);
    // The whole text has to be a number: "1x", "1.0" and "1e3" begin with a digit but still give
    // nothing, and blanks on either side are not skipped. A sign needs a digit right after it.
    for (const char* bad :
         {"", "+", "-", " 1", "1 ", "1x", "0x10", "+-1", "--1", "1.0", "1e3", "\xEF\xBC\x91"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parse_decimal<std::int64_t>(bad), std::nullopt);
    }
    // One past either limit gives nothing rather than a wrapped or clamped value.
    EXPECT_EQ(parse_decimal<std::int64_t>("9223372036854775808"), std::nullopt);
    EXPECT_EQ(parse_decimal<std::int64_t>("-9223372036854775809"), std::nullopt);
    EXPECT_EQ(parse_decimal<std::uint32_t>("4294967296"), std::nullopt);
    // An unsigned type refuses the minus sign itself, so "-0" fails although its value would fit.
    EXPECT_EQ(parse_decimal<std::uint32_t>("-0"), std::nullopt);
    EXPECT_EQ(parse_decimal<std::uint64_t>("-1"), std::nullopt);
}

}  // namespace
