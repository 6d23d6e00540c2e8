// group_shared_games writes its answer as text; these hold it to the text that the JSON value of the same
// report gives, which is what the page received before.
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "group/activity.h"
#include "runtime/text/json.h"
#include "support/awkward_texts.h"

namespace {

using group::SharedGame;
using group::SharedGameOwner;
using group::SharedGamesReport;

// The answer as a JSON value, member by member in the Part's order.
std::string value_text(const SharedGamesReport& report) {
    // An ordered_json keeps members in the order they are set. The plain json type sorts them by
    // name, and the comparison of texts would then fail.
    auto games = nlohmann::ordered_json::array();
    for (const auto& g : report.games) {
        auto owners = runtime::json::array_of(g.owners, [&report](const auto& owner) {
            nlohmann::ordered_json o;
            // An owner holds an index into the report's owner_ids, not an id; at() throws if the
            // index is out of range.
            o["steam_id"] = report.owner_ids.at(owner.person);
            o["playtime_minutes"] = owner.playtime_minutes;
            return o;
        });
        nlohmann::ordered_json game;
        game["app_id"] = g.app_id;
        game["name"] = g.name;
        game["icon_url"] = runtime::json::or_null(g.icon_url);
        game["host_installed"] = g.host_installed;
        game["installed_count"] = g.installed_count;
        game["total_playtime_minutes"] = g.total_playtime_minutes;
        game["owners"] = std::move(owners);
        game["all_members_own"] = g.all_members_own;
        games.push_back(std::move(game));
    }
    nlohmann::ordered_json out;
    out["games"] = std::move(games);
    out["private_member_ids"] = report.private_member_ids;
    out["generated_at"] = report.generated_at;
    return runtime::json::dump(out);
}

TEST(SharedGamesAnswerText, EqualsTheValuesText) {
    constexpr auto kU32Max = std::numeric_limits<std::uint32_t>::max();
    constexpr auto kU64Max = std::numeric_limits<std::uint64_t>::max();
    const auto& texts = test_support::awkward_texts();
    // Every awkward text is an owner's id too, and one plain id owns every game.
    SharedGamesReport awkward{{}, texts, -3, texts};
    // Taken before the push below, so it is the index the plain id is about to get: n texts fill 0
    // to n - 1, and the plain id lands at n.
    const auto plain_owner = static_cast<std::uint32_t>(texts.size());
    awkward.owner_ids.push_back("76561198000000002");
    std::uint32_t app_id = 0;
    // Ids count from 1, so the game's own text is owner app_id - 1. Game 6, for example, is
    // installed on the host with a count of 0, is owned by all, and has a total of 66 minutes
    // while its owners hold 6 and 0. A writer that worked out totals or counts from other members
    // would therefore fail.
    for (const auto& text : texts) {
        ++app_id;
        awkward.games.push_back(SharedGame{app_id,
                                           text,
                                           text,
                                           app_id % 2 == 0,
                                           app_id % 2,
                                           app_id * 11,
                                           {{app_id - 1, app_id}, {plain_owner, 0}},
                                           app_id % 3 == 0});
    }
    // The limits case holds the largest 32-bit and 64-bit unsigned values and the lowest signed
    // 64-bit one. A writer that passed them through a double or a signed type would change digits.
    // The first two cases cover empty arrays and a missing icon.
    const struct {
        const char* what;
        SharedGamesReport report;
    } cases[] = {
        {"nothing shared, nobody private", {{}, {}, 0, {}}},
        {"one game without icon or owners", {{{7, "N", std::nullopt, false, 0, 0, {}, false}}, {"1"}, 9, {}}},
        {"limits",
         {{{kU32Max, "x", "https://i", true, 1, kU64Max, {{0, kU32Max}}, true}},
          {},
          std::numeric_limits<std::int64_t>::min(),
          {"76561198000000001"}}},
        {"escapes, text beyond ASCII and broken UTF-8", awkward},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares text, not parsed values, so member order, escapes, blanks and the form of
        // numbers all have to agree.
        EXPECT_EQ(group::write_shared_games(c.report), value_text(c.report));
    }
}

}  // namespace
