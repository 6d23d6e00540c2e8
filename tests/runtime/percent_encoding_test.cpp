// Percent-encoding in both styles: which bytes pass through, how a space reads, and that a broken escape
// survives decoding unchanged.
#include "runtime/text/percent_encoding.h"

#include <gtest/gtest.h>

namespace {

namespace pe = runtime::percent_encoding;

// The styles differ in three places: a space is %20 or +, and ~ and * each pass through in only
// one of them. The row with a NUL byte gives its length, since a view made from the bare literal
// would end at the NUL.
TEST(PercentEncoding, EncodeKeepsOnlyEachStylesCharacters) {
    struct Case {
        std::string_view in;
        std::string_view component;
        std::string_view form;
    };
    const Case cases[] = {
        {"AZaz09", "AZaz09", "AZaz09"},
        {"-._", "-._", "-._"},
        {"~", "~", "%7E"},
        {"*", "%2A", "*"},
        {"a b", "a%20b", "a+b"},
        {"+&=%/?#", "%2B%26%3D%25%2F%3F%23", "%2B%26%3D%25%2F%3F%23"},
        {"Caf\xC3\xA9", "Caf%C3%A9", "Caf%C3%A9"},
        {std::string_view("\0\xFF", 2), "%00%FF", "%00%FF"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pe::encode_component(c.in), c.component) << c.in;
        EXPECT_EQ(pe::encode_form(c.in), c.form) << c.in;
    }
}

// Decoding is a single pass, so %252F stops at %2F. A broken escape gives up only its percent
// sign: in %%41 the first % stays and %41 still reads as A.
TEST(PercentEncoding, DecodeReadsValidEscapesAndLeavesTheRest) {
    struct Case {
        std::string_view in;
        std::string_view component;
        std::string_view form;
    };
    const Case cases[] = {
        {"%2D%2d%20a%2Fb", "-- a/b", "-- a/b"},
        {"a+b%2B", "a+b+", "a b+"},
        {"100%", "100%", "100%"},
        {"%zz%4", "%zz%4", "%zz%4"},
        {"%4g%%41", "%4g%A", "%4g%A"},
        {"%252F", "%2F", "%2F"},
        {"%00x", std::string_view("\0x", 2), std::string_view("\0x", 2)},
        {"%C3%A9%FF", "\xC3\xA9\xFF", "\xC3\xA9\xFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pe::decode_component(c.in), c.component) << c.in;
        EXPECT_EQ(pe::decode_form(c.in), c.form) << c.in;
    }
}

TEST(PercentEncoding, FormDecodingRoundTripsEveryByte) {
    std::string all;
    // The counter is an int because an 8-bit one could never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(pe::decode_form(pe::encode_form(all)), all);
    EXPECT_EQ(pe::decode_component(pe::encode_component(all)), all);
}

// Splitting comes before decoding, so the escaped = and & in a%3D=b%26 stay inside the name and
// value, and only the first = of k=v=w separates.
TEST(PercentEncoding, FormPairsKeepOrderAndEmptyPiecesOnlyWhenAsked) {
    using Pairs = pe::Pairs;
    struct Case {
        std::string_view in;
        Pairs skip;
        Pairs keep;
    };
    const Case cases[] = {
        {"a=1&b=%2C+x", {{"a", "1"}, {"b", ", x"}}, {{"a", "1"}, {"b", ", x"}}},
        {"a=1&a=2", {{"a", "1"}, {"a", "2"}}, {{"a", "1"}, {"a", "2"}}},
        {"flag&x=", {{"flag", ""}, {"x", ""}}, {{"flag", ""}, {"x", ""}}},
        {"k=v=w", {{"k", "v=w"}}, {{"k", "v=w"}}},
        {"&a=1&&b=2&", {{"a", "1"}, {"b", "2"}}, {{"", ""}, {"a", "1"}, {"", ""}, {"b", "2"}}},
        {"=", {{"", ""}}, {{"", ""}}},
        {"", {}, {}},
        {"a%3D=b%26", {{"a=", "b&"}}, {{"a=", "b&"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pe::decode_form_pairs(c.in, pe::EmptyPieces::skip), c.skip) << c.in;
        // Keeping empty pieces adds a blank pair for a leading & and for the gap in &&, but none
        // after a trailing & or for empty input. A lone = is not an empty piece, so both modes
        // return it.
        EXPECT_EQ(pe::decode_form_pairs(c.in, pe::EmptyPieces::keep), c.keep) << c.in;
    }
}

}  // namespace
