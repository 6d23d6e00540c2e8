// friends_playing_presence: the scope, the roster of each scope, and the game-id rule.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "friends_playing/error.h"
#include "friends_playing/roster.h"
#include "group_fixture.h"
#include "keychain/error.h"
#include "metadata/error.h"

namespace group_test {
namespace {

using test_support::FakeResponse;
using test_support::FakeSteam;

// The JSON library does the quoting, so an empty scope or one with blanks still arrives as a
// well-formed argument, and only the scope rule can refuse it.
std::string scope(const std::string& text) {
    return nlohmann::json{{"scope", text}}.dump();
}

TEST_F(GroupCommands, OnlyTheExactScopeNamesAreAccepted) {
    // Each entry misses a valid name by one thing: its case, a blank before or after it, or being
    // empty. A check that trimmed or folded case would let some of them through.
    for (const char* bad : {"Friends", " group", "", "group ", "GROUP"}) {
        EXPECT_EQ(answer("friends_playing_presence", scope(bad)), "error: \"invalid_scope\"") << bad;
    }
    // Has to be asked before the failures below, which do add lines to this same log.
    EXPECT_TRUE(log().empty());
    // The group scope needs no user; an empty group needs no key either.
    EXPECT_EQ(answer("friends_playing_presence", scope("group")), "[]");
    EXPECT_EQ(key_reads(), 0);
    // Without a signed-in user the friends scope fails before the key is looked at, so the read
    // count stays at 0.
    EXPECT_EQ(answer("friends_playing_presence", scope("friends")), "error: \"not_signed_in\"");
    EXPECT_EQ(key_reads(), 0);
    // One member is enough: the same call that answered an empty list above now has somebody to
    // ask about, so it needs the key.
    add_member(steam_id(1), "one");
    EXPECT_EQ(answer("friends_playing_presence", scope("group")), "error: \"no_api_key\"");
    // The log is compared whole and in call order, which also shows that the five refused scopes
    // and the empty group left nothing in it.
    EXPECT_EQ(log(), (Lines{{"not_signed_in", "friends_playing"}, {"no_api_key", "friends_playing"}}));
}

TEST_F(GroupCommands, PresenceKeepsSteamsOrderAndReadsGameIdsStrictly) {
    sign_in();
    store_key();
    // The friend list names friend 2 twice and is not sorted.
    steam_.friend_lists(
        {{kUser,
          {.status = 200,
           .body = FakeSteam::friend_list_body({steam_id(6), steam_id(2), steam_id(1), steam_id(2),
                                                steam_id(3), steam_id(4), steam_id(5), steam_id(7)})}}});
    // Steam's reply names friends 7, 5, 1, 2, 3, 4, 6 and 5. The game ids "-1", "4294967296" (one
    // above the 32-bit maximum), "abc" and "" drop their players, while "+730" reads as 730 and
    // 4294967295 still fits. That leaves 5, 1, 6 and 5, in the reply's order rather than the
    // sorted order of the request.
    steam_.players({
        FakeSteam::player_json(steam_id(7), "g", "-1"), FakeSteam::player_json(steam_id(5), "e", "730"),
        FakeSteam::player_json(steam_id(1), "a", "+730"),
        FakeSteam::player_json(steam_id(2), "b", "4294967296"),
        FakeSteam::player_json(steam_id(3), "c", "abc"), FakeSteam::player_json(steam_id(4), "d", ""),
        FakeSteam::player_json(steam_id(6), "f", "4294967295", "Named"),
        FakeSteam::player_json(steam_id(5), "e", "730"),  // Steam repeating a player is kept
    });
    EXPECT_EQ(answer("friends_playing_presence", scope("friends")),
              R"([{"steam_id":")" + steam_id(5) + R"(","app_id":730},{"steam_id":")" + steam_id(1) +
                  R"(","app_id":730},{"steam_id":")" + steam_id(6) +
                  R"(","app_id":4294967295},{"steam_id":")" + steam_id(5) + R"(","app_id":730}])");
    const auto asked = steam_.requests(FakeSteam::kPlayerSummaries);
    // Must be an assertion that stops the test, since asked[0] below would be out of range if no
    // request was made.
    ASSERT_EQ(asked.size(), 1U);
    // Sorted by bytes, each id once, the user not added.
    std::string expected_ids;
    for (int i = 1; i <= 7; ++i) {
        expected_ids += (i == 1 ? "" : ",") + steam_id(i);
    }
    EXPECT_EQ(asked[0].param("steamids"), expected_ids);
}

TEST_F(GroupCommands, PresenceOfAHiddenFriendListIsEmpty) {
    sign_in();
    store_key();
    // A 401 for the friend list is taken as a hidden list and gives an empty answer, not an error.
    steam_.friend_lists({{kUser, {.status = 401}}});
    EXPECT_EQ(answer("friends_playing_presence", scope("friends")), "[]");
    // With no friends to ask about, the second request is not made at all.
    EXPECT_EQ(steam_.count(FakeSteam::kPlayerSummaries), 0U);
    // A 403 is read as a refused key instead, and it alone is recorded: the log below holds one
    // line for the two calls.
    steam_.friend_lists({{kUser, {.status = 403}}});
    EXPECT_EQ(answer("friends_playing_presence", scope("friends")), "error: \"invalid_api_key\"");
    EXPECT_EQ(log(), (Lines{{"invalid_api_key", "friends_playing"}}));
}

TEST_F(GroupCommands, PresenceOfManyFriendsAsksInSlicesAndStopsAtTheFirstFailure) {
    sign_in();
    store_key();
    std::vector<std::string> ids;
    // Steam takes at most 100 ids in a player summaries request, so 250 friends need three: 100,
    // 100 and 50.
    for (int i = 0; i < 250; ++i) {
        ids.push_back(steam_id(i));
    }
    steam_.friend_lists({{kUser, {.status = 200, .body = FakeSteam::friend_list_body(ids)}}});
    // Only the last friend is playing, so the joined answer holds one entry although three
    // requests were made.
    steam_.players({FakeSteam::player_json(steam_id(249), "last", "10")});
    EXPECT_EQ(answer("friends_playing_presence", scope("friends")),
              R"([{"steam_id":")" + steam_id(249) + R"(","app_id":10}])");
    EXPECT_EQ(steam_.count(FakeSteam::kPlayerSummaries), 3U);

    // The first slice succeeds with no players and the second fails. The count runs on from the 3
    // requests above, so two more make 5, and nothing of the successful slice reaches the answer.
    steam_.script(
        FakeSteam::kPlayerSummaries,
        {FakeResponse{.status = 200, .body = R"({"response":{"players":[]}})"}, FakeResponse{.status = 500}});
    EXPECT_EQ(answer("friends_playing_presence", scope("friends")), "error: \"steam_error\"");
    EXPECT_EQ(steam_.count(FakeSteam::kPlayerSummaries), 5U);  // the third slice is never asked for
}

TEST(FriendsPlayingErrorCode, EachCaseKeepsItsOwnCode) {
    using friends_playing::FriendsPlayingError;
    // The library and metadata errors are wrappers whose code comes from the case inside: a
    // database error gives "db_error" both bare and within a MetadataError. The text carried by a
    // failure has no effect on its code.
    const std::pair<FriendsPlayingError, std::string_view> cases[] = {
        {friends_playing::NotSignedIn{}, "not_signed_in"},
        {friends_playing::NoApiKey{}, "no_api_key"},
        {steam_api::SteamApiError::status(500), "steam_error"},
        {steam_api::SteamApiError::invalid_key(), "invalid_api_key"},
        {db::DbError::poisoned(), "db_error"},
        {library::LibraryError(library::NotSignedIn{}), "not_signed_in"},
        {library::LibraryError(library::KeyStoreFailure{"x"}), "key_store_error"},
        {metadata::MetadataError(db::DbError::poisoned()), "db_error"},
        {metadata::MetadataError(metadata::JsonError{"bad"}), "serde_error"},
        {friends_playing::KeyStoreFailure{"any text"}, "key_store_error"},
    };
    for (const auto& [error, code] : cases) {
        EXPECT_EQ(friends_playing::error_code(error), code);
    }
}

}  // namespace
}  // namespace group_test
