// library_get writes its answer as text; these hold it to the text that the JSON value of the same library
// gives, which is what the page received before.
#include <cstdint>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "library/owned_games.h"
#include "runtime/text/json.h"
#include "support/awkward_texts.h"
#include "support/library_value.h"

namespace {

using db::CachedGame;
using library::LibrarySource;
using library::OwnedLibrary;

TEST(LibraryAnswerText, EqualsTheValuesText) {
    constexpr auto kU32Max = std::numeric_limits<std::uint32_t>::max();
    constexpr auto kI64Min = std::numeric_limits<std::int64_t>::min();
    constexpr auto kI64Max = std::numeric_limits<std::int64_t>::max();
    std::vector<CachedGame> awkward;
    std::uint32_t app_id = 0;
    // Each text serves as both name and icon address of its own row, so both fields pass through
    // the escaping. The third text gives id 3, playtime 21, fetch time -3 and two-week playtime 3.
    for (const auto& text : test_support::awkward_texts()) {
        ++app_id;
        // The id is widened to a signed 64-bit value before the minus sign; negating the unsigned
        // 32-bit 1 would give 4294967295 instead of -1.
        awkward.push_back(CachedGame{app_id, text, app_id * 7, text, -static_cast<std::int64_t>(app_id),
                                     std::nullopt, app_id});
    }
    const struct {
        const char* what;
        OwnedLibrary library;
    } cases[] = {
        {"no games", {{}, 0, LibrarySource::fresh}},
        {"one plain game, nulls",
         {{{7, "N", 3, std::nullopt, 9, std::nullopt, 0}}, 9, LibrarySource::stale_cache}},
        {"limits",
         {{{kU32Max, "x", kU32Max, "https://i", kI64Max, kI64Min, kU32Max}}, kI64Min, LibrarySource::cache}},
        {"negative times", {{{0, "y", 0, "", -1, -5, 0}}, -1, LibrarySource::cache}},
        {"escapes, text beyond ASCII and broken UTF-8", {awkward, 1700000000, LibrarySource::fresh}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The comparison is on whole strings, so key order, number format and escaping must agree
        // too, and not just the values that a parser would read back.
        EXPECT_EQ(library::write_library(c.library),
                  runtime::json::dump(test_support::library_value(c.library)));
    }
}

}  // namespace
