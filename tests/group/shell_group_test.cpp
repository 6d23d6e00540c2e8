// The shell's group bodies (group_members_list, friend_remove, open_steam_friend_game), and which
// failures of every group and presence command are recorded, and under which module.
#include <functional>

#include <gtest/gtest.h>

#include "group/member_commands.h"
#include "group_fixture.h"

namespace group_test {
namespace {

using test_support::FakeResponse;
using test_support::FakeSteam;

TEST_F(GroupCommands, MembersListInNocaseOrderAndRemoval) {
    EXPECT_EQ(answer("group_members_list"), "[]");
    // The name is split into two literals because a hex escape takes in every hex digit after it,
    // and the "a" would become part of \xA9. The "m" in the next name is no hex digit, so that one
    // can stay whole.
    add_member(steam_id(1),
               "\xC3\xA9"
               "a",
               5);
    // Members go in as 1, 2, 3, 4 and are expected back as 4, 3, 2, 1, so neither insertion order
    // nor ascending id can pass for the order by name.
    add_member(steam_id(2), "\xC3\x89mile", 6);
    add_member(steam_id(3), "zed", 7);
    add_member(steam_id(4), "Bob", 8);
    // NOCASE folds ASCII letters only: "É" (C3 89) sorts before "é" (C3 A9), unlike the friend list's order.
    EXPECT_EQ(answer("group_members_list"),
              R"([{"steam_id":")" + steam_id(4) + R"(","persona_name":"Bob","avatar_url":"https://m/)" +
                  steam_id(4) + R"(","added_at":8},{"steam_id":")" + steam_id(3) +
                  R"(","persona_name":"zed","avatar_url":"https://m/)" + steam_id(3) +
                  R"(","added_at":7},{"steam_id":")" + steam_id(2) +
                  "\",\"persona_name\":\"\xC3\x89mile\",\"avatar_url\":\"https://m/" + steam_id(2) +
                  R"(","added_at":6},{"steam_id":")" + steam_id(1) +
                  "\",\"persona_name\":\"\xC3\xA9"
                  "a\","
                  "\"avatar_url\":\"https://m/" +
                  steam_id(1) + R"(","added_at":5}])");

    // Removing an id that is not there answers the same as a real removal.
    EXPECT_EQ(answer("friend_remove", R"({"steamId":"not in the group"})"), "null");
    // The quote and the condition must be matched as a plain id. Were they read as SQL, every row
    // would go and the count below would not be 3.
    EXPECT_EQ(answer("friend_remove", R"({"steamId":"' OR 1=1 --"})"), "null");
    EXPECT_EQ(answer("friend_remove", nlohmann::json{{"steamId", steam_id(3)}}.dump()), "null");
    // Four were added and just one of the three removals named a member, which leaves 3.
    EXPECT_EQ(group::members(*db_)->size(), 3U);
    EXPECT_TRUE(log().empty());
}

TEST(WriteGroupMembers, MembersOrTheDatabaseCode) {
    auto written =
        group::write_group_members(std::vector<group::GroupMember>{{"1", "a\"b", "u", -1}, {"2", "", "", 0}});
    ASSERT_TRUE(written);
    // Moves the text out of the result, so this has to be the last use of it.
    EXPECT_EQ(std::move(*written).take_text(),
              R"([{"steam_id":"1","persona_name":"a\"b","avatar_url":"u","added_at":-1},)"
              R"({"steam_id":"2","persona_name":"","avatar_url":"","added_at":0}])");
    // A failed read of the members goes in as the argument itself; the writer passes it on as an
    // error whose answer text and log record are both the database code.
    const auto failed = group::write_group_members(std::unexpected(db::DbError::poisoned()));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "db_error");
    EXPECT_EQ(failed.error().record, "db_error");
}

TEST_F(GroupCommands, OpenSteamFriendGame) {
    const auto open = [this](const std::string& id) {
        return answer("open_steam_friend_game", nlohmann::json{{"steamId", id}}.dump());
    };
    const std::string id = steam_id(1);
    // An invalid id is reported before the missing Steam folder.
    for (const std::string& bad :
         {id.substr(1), id + "0", id.substr(0, 16) + "a", " " + id.substr(1), std::string()}) {
        // In turn the ids are one digit short, one digit too long, of the right length but ending
        // in a letter, of the right length but starting with a blank, and empty. Neither a check
        // of the length nor one of the digits would be enough alone.
        EXPECT_EQ(open(bad), "error: \"invalid_steam_id\"") << bad;
    }
    EXPECT_EQ(open(id), "error: \"steam_not_installed\"");
    // Neither kind of refusal may reach the opener or the log; the cases that do follow below.
    EXPECT_TRUE(objects_.opener.opened.empty());
    EXPECT_TRUE(log().empty());

    install_steam();
    EXPECT_EQ(open(id), "null");
    // The same link is expected under this desktop name too, which is why the list below holds it
    // twice.
    home_.set_env("XDG_CURRENT_DESKTOP", "GameScope");
    EXPECT_EQ(open(id), "null");
    EXPECT_EQ(objects_.opener.opened,
              (std::vector<std::string>{"steam://joinfriendsgame/" + id, "steam://joinfriendsgame/" + id}));
    // Here the id is valid and Steam is present, so the failure comes from the opener itself. It
    // is recorded, and under "commands" rather than "group".
    objects_.opener.fail = true;
    EXPECT_EQ(open(id), "error: \"open_steam_game_error\"");
    EXPECT_EQ(log(), (Lines{{"open_steam_game_error", "commands"}}));
}

// Every failing path records exactly once under its row's module; argument and scope refusals never do.
TEST_F(GroupCommands, WhatIsRecordedAndUnderWhichModule) {
    struct Case {
        const char* command;
        std::string args;
        // Runs after the table has been put back and before the command, so it can break the state
        // for its own case only.
        std::function<void()> arrange;
        std::string expected;
        std::optional<std::string> module;  // none: nothing recorded
    };
    // Without the table each query on it fails, which is how the cases below get a database error.
    const auto drop_group = [this] { db_test::exec(*db_, "DROP TABLE group_member"); };
    // The case with scope "Group" drops the table as well. Getting "invalid_scope" and not
    // "db_error" shows that the scope is checked before the database is read. Cases expecting
    // "not_signed_in" need no arranging, because this test never signs in.
    const Case cases[] = {
        {"friends_list", "{}", [] {}, "not_signed_in", "group"},
        {"friend_add", R"({"input":"x"})", [] {}, "not_signed_in", "group"},
        {"friend_add", R"({})", [] {},
         "invalid args `input` for command `friend_add`: command friend_add missing required key input",
         std::nullopt},
        {"group_playing_get", "{}", drop_group, "db_error", "group"},
        {"group_shared_games", "{}", [] {}, "not_signed_in", "group"},
        {"group_members_list", "{}", drop_group, "db_error", "group"},
        {"friend_remove", R"({"steamId":"1"})", drop_group, "db_error", "group"},
        {"friend_remove", R"({"steamId":1})", [] {},
         "invalid args `steamId` for command `friend_remove`: invalid type: integer `1`, expected a string",
         std::nullopt},
        {"friends_playing_presence", R"({"scope":"group"})", drop_group, "db_error", "friends_playing"},
        {"friends_playing_presence", R"({"scope":"Group"})", drop_group, "invalid_scope", std::nullopt},
        {"friends_playing_presence", R"({})", [] {},
         "invalid args `scope` for command `friends_playing_presence`: command friends_playing_presence "
         "missing required key scope",
         std::nullopt},
        {"open_steam_friend_game", R"({"steamId":"1"})", [] {}, "invalid_steam_id", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        // An earlier case may have dropped the table, so it is put back before each one; where it
        // still exists this does nothing.
        db_test::exec(*db_,
                      "CREATE TABLE IF NOT EXISTS group_member (steam_id TEXT PRIMARY KEY, persona_name TEXT "
                      "NOT NULL, avatar_url TEXT NOT NULL, added_at INTEGER NOT NULL)");
        c.arrange();
        // The log keeps growing over the loop, so each case is judged by what it adds and not by
        // the total.
        const std::size_t before = log().size();
        // Dumping the expected text as JSON adds the quotes and escapes that an error answer has:
        // invalid_scope becomes error: "invalid_scope".
        EXPECT_EQ(answer(c.command, c.args), "error: " + nlohmann::json(c.expected).dump());
        const auto lines = log();
        if (c.module) {
            // Stops the test on a wrong count, so back() is never called on an empty log.
            ASSERT_EQ(lines.size(), before + 1);
            EXPECT_EQ(lines.back(), std::make_pair(c.expected, *c.module));
        } else {
            EXPECT_EQ(lines.size(), before);
        }
    }
}

}  // namespace
}  // namespace group_test
