// friends_list: the friend list, its summaries in slices of 100, the group marks and the name order.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "group_fixture.h"

namespace group_test {
namespace {

using test_support::FakeResponse;
using test_support::FakeSteam;

// Starts each test with a user and a key, so the replies depend on Steam and the group table
// alone.
class FriendsList : public GroupCommands {
  protected:
    FriendsList() {
        sign_in();
        store_key();
    }
    // Sets the reply for the user's own list and replaces the one set before.
    void friends(const std::vector<std::string>& ids) {
        steam_.friend_lists({{kUser, {.status = 200, .body = FakeSteam::friend_list_body(ids)}}});
    }
    // Works out each slice from the commas in its steamids parameter: two commas mean three ids.
    // The sizes come in the order of the requests.
    [[nodiscard]] std::vector<std::size_t> summary_slice_sizes() const {
        std::vector<std::size_t> sizes;
        for (const auto& r : steam_.requests(FakeSteam::kPlayerSummaries)) {
            const std::string ids = r.param("steamids");
            sizes.push_back(static_cast<std::size_t>(std::ranges::count(ids, ',')) + 1);
        }
        return sizes;
    }
};

// A hidden list and an empty one both give an empty array, not an error, and the command stops
// there: no summaries are asked for and nothing is recorded.
TEST_F(FriendsList, HiddenOrEmptyFriendListAnswersAtOnceWithoutReadingTheGroup) {
    // With the group table gone, any read of it would be a db_error.
    db_test::exec(*db_, "ALTER TABLE group_member RENAME TO group_member_moved");
    // A 401 to the friend list means a hidden list here, whereas a 403 to it, or a 401 to the
    // summaries, counts as a refused key in FailuresAreRecordedUnderGroup.
    for (const FakeResponse& reply :
         {FakeResponse{.status = 401, .body = "Unauthorized"}, FakeResponse{.status = 200, .body = "{}"}}) {
        steam_.friend_lists({{kUser, reply}});
        EXPECT_EQ(answer("friends_list"), "[]");
    }
    EXPECT_EQ(steam_.count(FakeSteam::kPlayerSummaries), 0U);
    const auto asked = steam_.requests(FakeSteam::kFriendList);
    // Stops the test before asked[0] is read if the number of requests is wrong: one is expected
    // for each of the two replies.
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_EQ(asked[0].query,
              (test_support::QueryPairs{{"key", kKey}, {"steamid", kUser}, {"relationship", "friend"}}));
    EXPECT_TRUE(log().empty());
}

TEST_F(FriendsList, ManyFriendsGoInSlicesAndOnlyThoseWithASummaryAreListed) {
    std::vector<std::string> ids;
    std::vector<std::string> players;
    for (int i = 0; i < 250; ++i) {
        ids.push_back(steam_id(i));
        // Leaves out 42, 142 and 242, one in each slice, so 247 of the 250 friends have a summary.
        if (i % 100 != 42) {  // three friends have no summary
            // Adding 1000 gives each name four digits, so text order equals number order. With
            // plain numbers "friend 249" would sort before "friend 5", and the marked ids checked
            // below would come the other way round.
            players.push_back(FakeSteam::player_json(steam_id(i), "friend " + std::to_string(1000 + i)));
        }
    }
    friends(ids);
    steam_.players(players);
    add_member(steam_id(5), "five");
    add_member(steam_id(249), "last");
    // A member who is not a friend must not turn up in the reply, which is built from the friends.
    add_member(steam_id(900), "not a friend");

    // The ordered type keeps the keys as they came, which the exact text comparison of the first
    // entry needs; plain json would sort them by name.
    const auto reply = nlohmann::ordered_json::parse(answer("friends_list"));
    // All 250 ids are asked for, including the three without a summary, because their absence
    // shows only in the reply.
    EXPECT_EQ(summary_slice_sizes(), (std::vector<std::size_t>{100, 100, 50}));
    // The slices go in friend-list order.
    EXPECT_EQ(steam_.requests(FakeSteam::kPlayerSummaries)[2].param("steamids").substr(0, 17), steam_id(200));
    ASSERT_EQ(reply.size(), 247U);
    std::vector<std::string> marked;
    for (const auto& entry : reply) {
        EXPECT_NE(entry["steam_id"], steam_id(42));
        if (entry["in_group"] == true) {
            marked.push_back(entry["steam_id"]);
        }
    }
    // The entries come in name order, so "friend 1005" precedes "friend 1249".
    EXPECT_EQ(marked, (std::vector<std::string>{steam_id(5), steam_id(249)}));
    EXPECT_EQ(reply[0].dump(), R"({"steam_id":")" + steam_id(0) +
                                   R"(","persona_name":"friend 1000",)"
                                   R"("avatar_url":"https://avatars.example/)" +
                                   steam_id(0) + R"(.jpg","in_group":false})");
}

// Checks that names are compared in lower case, beyond ASCII too, and that equal names keep the
// order in which they came.
TEST_F(FriendsList, SortedByLoweredNameWithTiesInArrivalOrder) {
    // Arrival order is the players' order in Steam's reply.
    const std::vector<std::pair<int, std::string>> arrival = {{1, "bob"},
                                                              {2, "\xC3\x89mile"},
                                                              {3, "BOB"},
                                                              {4, "alice"},
                                                              {5, "Zed"},
                                                              {6, "Bo"},
                                                              {7,
                                                               "\xC3\xA9"
                                                               "a"}};
    std::vector<std::string> ids;
    std::vector<std::string> players;
    for (const auto& [n, name] : arrival) {
        // The friend list and the summaries are built in the same order, so the number is at once
        // the id and the place of arrival.
        ids.push_back(steam_id(n));
        players.push_back(FakeSteam::player_json(steam_id(n), name));
    }
    friends(ids);
    steam_.players(players);
    const auto reply = nlohmann::json::parse(answer("friends_list"));
    std::vector<std::string> names;
    for (const auto& entry : reply) {
        names.push_back(entry["persona_name"]);
    }
    // Lowered: alice, bo, bob, bob, zed, then the two names starting with U+00E9 ("éa" before "émile").
    EXPECT_EQ(names, (std::vector<std::string>{"alice", "Bo", "bob", "BOB", "Zed",
                                               "\xC3\xA9"
                                               "a",
                                               "\xC3\x89mile"}));
}

// Fails the command at either of its two requests and checks that the code in the reply is also
// the one recorded. A reply with status 200 and broken JSON counts as network_error, a 500 or 502
// as steam_error.
TEST_F(FriendsList, FailuresAreRecordedUnderGroup) {
    friends({steam_id(1)});
    const struct {
        const char* what;
        FakeResponse friend_list;
        // Left at its default where the friend list fails, since that failure already decides the
        // answer.
        FakeResponse summaries;
        std::string expected;
    } cases[] = {
        {"friend list key refused", {.status = 403}, {}, "invalid_api_key"},
        {"friend list 500", {.status = 500}, {}, "steam_error"},
        {"friend list garbled", {.status = 200, .body = "[1"}, {}, "network_error"},
        {"summaries refused",
         {.status = 200, .body = FakeSteam::friend_list_body({steam_id(1)})},
         {.status = 401},
         "invalid_api_key"},
        {"summaries 502",
         {.status = 200, .body = FakeSteam::friend_list_body({steam_id(1)})},
         {.status = 502},
         "steam_error"},
    };
    Lines expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both replies are set again for each case, so nothing is left over from the case before.
        steam_.friend_lists({{kUser, c.friend_list}});
        steam_.reply(FakeSteam::kPlayerSummaries, c.summaries);
        EXPECT_EQ(answer("friends_list"), "error: \"" + c.expected + "\"");
        expected.emplace_back(c.expected, "group");
    }
    // One line for each case, in order: the list compared here grew along with the calls.
    EXPECT_EQ(log(), expected);
    for (const auto& [code, module] : log()) {
        // The API key must not find its way into a recorded code.
        EXPECT_EQ(code.find(kKey), std::string::npos);
    }
}

}  // namespace
}  // namespace group_test
