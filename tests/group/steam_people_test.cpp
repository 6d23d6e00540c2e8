// The people file that tools/fake-peers serves: each handler answers for the ids or the name it is asked.
#include "support/steam_people.h"

#include <gtest/gtest.h>

#include "group/activity.h"
#include "group_fixture.h"

namespace group_test {
namespace {

using test_support::FakeSteam;

TEST_F(GroupCommands, PeopleFileDrivesTheFakeAsTheCommandsUseIt) {
    std::string error;
    // One text fills all four parts of the fake. The user's entry under players has only a
    // steamid, so the other members there may be left out.
    ASSERT_TRUE(test_support::load_steam_people(steam_,
                                                R"({
        "players": [{"steamid": ")" + steam_id(1) + R"(", "personaname": "Alyx", "gameid": "440"},
                    {"steamid": ")" + std::string(kUser) +
                                                    R"("}],
        "friend_lists": {")" + std::string(kUser) + R"(": [")" +
                                                    steam_id(1) + R"("]},
        "vanity_names": {"alyx": ")" + steam_id(1) + R"("},
        "libraries": {")" + std::string(kUser) + R"(": [[440, "Team Fortress 2", 3]]}
    })",
                                                error))
        << error;
    sign_in();
    store_key();
    // The name "alyx" goes through vanity_names to friend 1, and the answer's "Alyx" then comes
    // from that id's entry under players.
    EXPECT_EQ(answer("friend_add", R"({"input":"alyx"})"),
              R"({"steam_id":")" + steam_id(1) +
                  R"(","persona_name":"Alyx","avatar_url":"https://avatars.example/)" + steam_id(1) +
                  R"(.jpg","added_at":1700000000})");
    EXPECT_EQ(answer("friends_playing_presence", R"({"scope":"friends"})"),
              R"([{"steam_id":")" + steam_id(1) + R"(","app_id":440}])");
    // Only the user has a library in the file; its single game is still the first one reported,
    // with the name from the library row.
    EXPECT_EQ(nlohmann::json::parse(answer("group_shared_games"))["games"][0]["name"], "Team Fortress 2");

    // These are a top level that is not an object, a player without a steamid, and a library row
    // with two values where the accepted one has three.
    for (const char* bad :
         {"[]", R"({"players": [{"personaname": "x"}]})", R"({"libraries": {"1": [[1, 2]]}})"}) {
        EXPECT_FALSE(test_support::load_steam_people(steam_, bad, error)) << bad;
    }
}

}  // namespace
}  // namespace group_test
