// library_get writes its answer as text; these hold it to the text that the JSON value of the same library
// gives, which is what the page received before.
#include <cstdint>
#include <limits>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "library/owned_games.h"
#include "runtime/json.h"
#include "support/awkward_texts.h"

namespace {

using db::CachedGame;
using library::LibrarySource;
using library::OwnedLibrary;

// The answer as a JSON value, member by member in the Part's order.
std::string value_text(const OwnedLibrary& library) {
    auto games = nlohmann::ordered_json::array();
    for (const auto& g : library.games) {
        nlohmann::ordered_json o;
        o["app_id"] = g.app_id;
        o["name"] = g.name;
        o["playtime_minutes"] = g.playtime_minutes;
        o["icon_url"] = runtime::json::or_null(g.icon_url);
        o["fetched_at"] = g.fetched_at;
        o["last_played"] = runtime::json::or_null(g.last_played);
        o["playtime_2weeks"] = g.playtime_2weeks;
        games.push_back(std::move(o));
    }
    nlohmann::ordered_json out;
    out["games"] = std::move(games);
    out["fetched_at"] = library.fetched_at;
    out["source"] = library::to_string(library.source);
    return runtime::json::dump(out);
}

TEST(LibraryAnswerText, EqualsTheValuesText) {
    constexpr auto u32_max = std::numeric_limits<std::uint32_t>::max();
    constexpr auto i64_min = std::numeric_limits<std::int64_t>::min();
    constexpr auto i64_max = std::numeric_limits<std::int64_t>::max();
    std::vector<CachedGame> awkward;
    std::uint32_t app_id = 0;
    for (const auto& text : test_support::awkward_texts()) {
        ++app_id;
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
         {{{u32_max, "x", u32_max, "https://i", i64_max, i64_min, u32_max}}, i64_min, LibrarySource::cache}},
        {"negative times", {{{0, "y", 0, "", -1, -5, 0}}, -1, LibrarySource::cache}},
        {"escapes, text beyond ASCII and broken UTF-8", {awkward, 1700000000, LibrarySource::fresh}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(library::write_library(c.library), value_text(c.library));
    }
}

}  // namespace
