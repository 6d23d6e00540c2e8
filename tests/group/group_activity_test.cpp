// group_playing_get and group_shared_games: who plays now, and the games the group owns.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/game_cache.h"
#include "group/activity.h"
#include "group_fixture.h"

namespace group_test {
namespace {

using test_support::FakeResponse;
using test_support::FakeSteam;

// No user signs in during this test, so the empty array and the later no_api_key both show that
// the command does not ask for one. The key is read just when there is a member to ask Steam
// about.
TEST_F(GroupCommands, GroupPlayingNeedsNoUserAndNoKeyForAnEmptyGroup) {
    EXPECT_EQ(answer("group_playing_get"), "[]");
    // With nobody in the group the answer is ready before the key store is touched.
    EXPECT_EQ(key_reads(), 0);
    add_member(steam_id(1), "one");
    EXPECT_EQ(answer("group_playing_get"), "error: \"no_api_key\"");
    EXPECT_EQ(log(), (Lines{{"no_api_key", "group"}}));
}

// Covers how one player's summary becomes an entry: who is listed, which app ids are accepted and
// what stands in for a missing name.
TEST_F(GroupCommands, GroupPlayingEntries) {
    store_key();
    for (int i = 1; i <= 6; ++i) {
        add_member(steam_id(i), "m" + std::to_string(i));
    }
    // Steam's reply order, which is not the group's order.
    steam_.players({
        FakeSteam::player_json(steam_id(3), "c", "4294967296", "Too Big"),
        FakeSteam::player_json(steam_id(1), "a", "730", "  Counter-Strike 2 "),
        FakeSteam::player_json(steam_id(2), "b"),  // not in a game
        FakeSteam::player_json(steam_id(4), "d", "+440", " \xC2\xA0\t"),
        FakeSteam::player_json(steam_id(5), "e", "", std::nullopt),
        FakeSteam::player_json(steam_id(6), "f", "abc", ""),
    });
    // Entries follow Steam's reply, and b is left out for having no game. The id "4294967296" is
    // one more than 32 bits hold, so it becomes null, as do "abc" and the empty string, while
    // "+440" is read as 440. A name that is blank, empty or absent turns into "a game", but one
    // with text keeps its outer spaces.
    EXPECT_EQ(answer("group_playing_get"), R"([{"steam_id":")" + steam_id(3) +
                                               R"(","app_id":null,"game_name":"Too Big"},)"
                                               R"({"steam_id":")" +
                                               steam_id(1) +
                                               R"(","app_id":730,"game_name":"  Counter-Strike 2 "},)"
                                               R"({"steam_id":")" +
                                               steam_id(4) +
                                               R"(","app_id":440,"game_name":"a game"},)"
                                               R"({"steam_id":")" +
                                               steam_id(5) +
                                               R"(","app_id":null,"game_name":"a game"},)"
                                               R"({"steam_id":")" +
                                               steam_id(6) + R"(","app_id":null,"game_name":"a game"}])");
    // The members go in the group's order: m1..m6.
    const auto asked = steam_.requests(FakeSteam::kPlayerSummaries);
    // All six members fit into one request.
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].param("steamids"), steam_id(1) + "," + steam_id(2) + "," + steam_id(3) + "," +
                                              steam_id(4) + "," + steam_id(5) + "," + steam_id(6));
}

// Tests of the shared games need a user and a key, because the user's library is part of the
// report and the libraries are fetched with the key.
class SharedGames : public GroupCommands {
  protected:
    SharedGames() {
        sign_in();
        store_key();
    }
    // Each game is an app id, a name and the minutes played. The whole map is handed to the fake
    // each time, so the libraries of other people set earlier stay in place.
    void library(const std::string& id,
                 std::vector<std::tuple<std::uint32_t, std::string, std::uint32_t>> games) {
        libraries_[id] = FakeResponse{.status = 200, .body = FakeSteam::owned_games_body(games)};
        steam_.libraries(libraries_);
    }
    // Replies by Steam id. A test may write an entry here directly, such as a failing one; it
    // reaches the fake with the next call of library().
    std::map<std::string, FakeResponse> libraries_;
};

// Compares the entire report as text, so the order of keys, games and owners, the totals and the
// list of private members are all fixed here.
TEST_F(SharedGames, GoldenReport) {
    install_steam();  // 440 fully installed, 730 waiting for an update only
    // Added out of name order, so that the request order checked at the end cannot come from the
    // order of insertion.
    add_member(steam_id(2), "b");
    add_member(steam_id(1), "a");
    add_member(steam_id(3), "hidden");
    // The minutes are chosen for the totals: app 620 gives 10 + 4294967295 = 4294967305, which no
    // longer fits 32 bits, and app 440 gives 5 + 7 + 0 = 12, where the member with 0 minutes still
    // counts as an owner. App 440 keeps the user's name for it, since the user's library is met
    // first.
    library(kUser, {{620, "Portal 2", 10}, {440, "Team Fortress 2", 5}, {730, "Counter-Strike 2", 1}});
    library(steam_id(1), {{440, "TF2 (member's name)", 7}, {400, "portal 1", 3}});
    library(steam_id(2), {{620, "Portal 2", 4294967295U}, {440, "Team Fortress 2", 0}});
    // Moves the clock so that generated_at, 1700000009, can be told apart from the time at which
    // the fixture was set up.
    clock_.set_unix(kNow + 9);
    // Games are sorted by lowered name, which puts "portal 1" between "Counter-Strike 2" and
    // "Portal 2". App 440 is owned by all although steam_id(3) has no visible library, because
    // private members are not counted. App 730 is waiting for an update, so it does not count as
    // installed.
    EXPECT_EQ(
        answer("group_shared_games"),
        R"({"games":[)"
        R"({"app_id":730,"name":"Counter-Strike 2","icon_url":null,"host_installed":false,"installed_count":0,)"
        R"("total_playtime_minutes":1,"owners":[{"steam_id":")" +
            std::string(kUser) +
            R"(","playtime_minutes":1}],)"
            R"("all_members_own":false},)"
            R"({"app_id":400,"name":"portal 1","icon_url":null,"host_installed":false,"installed_count":0,)"
            R"("total_playtime_minutes":3,"owners":[{"steam_id":")" +
            steam_id(1) +
            R"(","playtime_minutes":3}],)"
            R"("all_members_own":false},)"
            R"({"app_id":620,"name":"Portal 2","icon_url":null,"host_installed":false,"installed_count":0,)"
            R"("total_playtime_minutes":4294967305,"owners":[{"steam_id":")" +
            std::string(kUser) + R"(","playtime_minutes":10},{"steam_id":")" + steam_id(2) +
            R"(","playtime_minutes":4294967295}],)"
            R"("all_members_own":false},)"
            R"({"app_id":440,"name":"Team Fortress 2","icon_url":null,"host_installed":true,"installed_count":1,)"
            R"("total_playtime_minutes":12,"owners":[{"steam_id":")" +
            std::string(kUser) + R"(","playtime_minutes":5},{"steam_id":")" + steam_id(1) +
            R"(","playtime_minutes":7},{"steam_id":")" + steam_id(2) +
            R"(","playtime_minutes":0}],"all_members_own":true}],)"
            R"("private_member_ids":[")" +
            steam_id(3) + R"("],"generated_at":1700000009})");
    // One library at a time, the user first, then the group in name order.
    std::vector<std::string> order;
    for (const auto& r : steam_.requests(FakeSteam::kOwnedGames)) {
        order.push_back(r.param("steamid"));
    }
    EXPECT_EQ(order, (std::vector<std::string>{kUser, steam_id(1), steam_id(2), steam_id(3)}));
}

// With no members the user is the sole person counted, so each game is owned by all.
TEST_F(SharedGames, EmptyGroupGivesTheUsersGamesAllOwnedByAll) {
    library(kUser, {{20, "b", 1}, {10, "a", 2}});
    const auto report = nlohmann::json::parse(answer("group_shared_games"));
    ASSERT_EQ(report["games"].size(), 2U);
    for (const auto& game : report["games"]) {
        EXPECT_EQ(game["all_members_own"], true);
    }
    // Name order puts "a" first although the library listed it second.
    EXPECT_EQ(report["games"][0]["name"], "a");
    EXPECT_EQ(report["private_member_ids"], nlohmann::json::array());
}

// Three ways to be private: no library set, a server error, and an empty library. All three are
// listed as private and the report still succeeds.
TEST_F(SharedGames, PrivatePeopleAreLeftOutOfTheCount) {
    add_member(steam_id(1), "hidden");
    add_member(steam_id(2), "failing");
    add_member(steam_id(3), "open");
    library(kUser, {});  // the user with an empty library is private too
    // Written straight into the map; the library() call on the next line passes it to the fake.
    libraries_[steam_id(2)] = FakeResponse{.status = 500, .body = "down"};
    library(steam_id(3), {{70, "Half-Life", 1}});
    const auto report = nlohmann::json::parse(answer("group_shared_games"));
    // The user leads, then "failing" comes before "hidden", which is why id 2 stands before id 1.
    EXPECT_EQ(
        report["private_member_ids"],
        (nlohmann::json::array({kUser, steam_id(2), steam_id(1)})));  // people order: user, NOCASE names
    ASSERT_EQ(report["games"].size(), 1U);
    // One person's library is visible, so owning the game alone is enough.
    EXPECT_EQ(report["games"][0]["all_members_own"], true);
    // The 500 from one member's library is not recorded as a failure.
    EXPECT_TRUE(log().empty());
}

TEST_F(SharedGames, FreshCacheAnswersWithoutRequests) {
    // The row is stamped ten seconds before the fixture's clock, recent enough to be used without
    // asking Steam again.
    const db::CachedGame cached[] = {{5, "Cached", 9, "https://icon", kNow - 10, std::nullopt, 0}};
    ASSERT_TRUE(db::replace_cached_games(*db_, kUser, cached));
    const auto report = nlohmann::json::parse(answer("group_shared_games"));
    EXPECT_EQ(report["games"][0]["icon_url"], "https://icon");
    // The icon shows that the answer came from the row, and this shows that no library was
    // requested as well.
    EXPECT_EQ(steam_.count(FakeSteam::kOwnedGames), 0U);
}

// The renamed table makes the read of the members fail while the user can still be read. Once the
// user is deleted, the answer changes to not_signed_in although the table is still missing, so the
// user is checked first.
TEST_F(SharedGames, OnlyTheUserAndMemberReadsFail) {
    db_test::exec(*db_, "ALTER TABLE group_member RENAME TO group_member_moved");
    EXPECT_EQ(answer("group_shared_games"), "error: \"db_error\"");
    db_test::exec(*db_, "DELETE FROM user");
    EXPECT_EQ(answer("group_shared_games"), "error: \"not_signed_in\"");
    EXPECT_EQ(log(), (Lines{{"db_error", "group"}, {"not_signed_in", "group"}}));
}

// Calls the aggregation directly, without the dispatcher or Steam, to reach a tie in names and a
// sum that 32 bits cannot hold.
TEST(SharedGameAggregation, TiesKeepTheOrderFirstMetAndPlaytimeDoesNotWrap) {
    using group::VisibleLibrary;
    // "Same" and "same" are equal once lowered. App 2 is met first, so it must stay ahead of app
    // 1; sorting ties by id would turn them round.
    const std::vector<VisibleLibrary> libraries = {
        {"u",
         {{2, "Same", 4294967295U, std::nullopt, 0, std::nullopt, 0},
          {1, "same", 1, std::nullopt, 0, std::nullopt, 0}}},
        {"m", {{2, "Other name here", 4294967295U, "https://x", 0, std::nullopt, 0}}},
    };
    // The second argument holds the app ids installed on the host, here app 1.
    const auto games = group::aggregate_shared_games(libraries, {1});
    ASSERT_EQ(games.size(), 2U);
    EXPECT_EQ(games[0].app_id, 2U);
    EXPECT_EQ(games[0].name, "Same");  // the first owner's name and icon
    EXPECT_EQ(games[0].icon_url, std::nullopt);
    // The sum is 8589934590. The ULL suffixes make the expected value 64 bits wide too, so it
    // cannot wrap and hide an error.
    EXPECT_EQ(games[0].total_playtime_minutes, 2ULL * 4294967295ULL);
    EXPECT_TRUE(games[0].all_members_own);
    EXPECT_EQ(games[1].app_id, 1U);
    EXPECT_TRUE(games[1].host_installed);
    // App 1 is in the library of "u" but not in that of "m".
    EXPECT_FALSE(games[1].all_members_own);
}

}  // namespace
}  // namespace group_test
