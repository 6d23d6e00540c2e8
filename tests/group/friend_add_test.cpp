// friend_add as the page calls it: the order of its checks, how input becomes a Steam id, and what the
// table keeps.
#include <gtest/gtest.h>

#include "group/store.h"
#include "group_fixture.h"

namespace group_test {
namespace {

using test_support::FakeResponse;
using test_support::FakeSteam;

// Building the arguments as JSON escapes the tabs and newlines that some inputs hold, so they
// reach the command unchanged.
std::string add(const std::string& input) {
    return nlohmann::json{{"input", input}}.dump();
}

// Replies are compared as text, so the order of the keys matters here. The name is pasted in
// without escaping and must hold no quotes or backslashes.
std::string member_json(const std::string& id, const std::string& name, std::int64_t added_at) {
    return R"({"steam_id":")" + id + R"(","persona_name":")" + name +
           R"(","avatar_url":"https://avatars.example/)" + id + R"(.jpg","added_at":)" +
           std::to_string(added_at) + "}";
}

class FriendAdd : public GroupCommands {
  protected:
    // Gives each vanity name one kind of reply. "nosteamid" reports success but carries no id,
    // "garbled" has a string where the success number belongs, and "myself" leads to the signed-in
    // user, which can be noticed only after the name is resolved.
    FriendAdd() {
        steam_.vanity_names({
            {"gabe", FakeSteam::vanity_found(steam_id(2))},
            {"myself", FakeSteam::vanity_found(kUser)},
            {"nosteamid", {.status = 200, .body = R"({"response":{"success":1}})"}},
            {"refused401", {.status = 401}},
            {"refused403", {.status = 403}},
            {"broken500", {.status = 500, .body = "oops"}},
            {"garbled", {.status = 200, .body = R"({"response":{"success":"1","steamid":"1"}})"}},
        });
        // These three are the players that exist. Any other id, such as steam_id(9), has no
        // summary and ends in no_player.
        steam_.players({FakeSteam::player_json(steam_id(1), "Alyx"),
                        FakeSteam::player_json(steam_id(2), "Gabe"), FakeSteam::player_json(kUser, "Me")});
    }

    // Returns the names of all requests since the test began, oldest first, and not just those of
    // the last call.
    [[nodiscard]] std::vector<std::string> vanity_names_asked() const {
        std::vector<std::string> names;
        for (const auto& r : steam_.requests(FakeSteam::kResolveVanity)) {
            names.push_back(r.param("vanityurl"));
        }
        return names;
    }
};

// Walks through the refusals in order: first no user, then no key, then the cases that depend on
// the input. Signing in and storing the key between the calls moves the command on by one check at
// a time.
TEST_F(FriendAdd, ChecksInOrderAndResolvesInput) {
    // No user: refused before the key store or Steam is asked.
    EXPECT_EQ(answer("friend_add", add("gabe")), "error: \"not_signed_in\"");
    EXPECT_EQ(key_reads(), 0);
    sign_in();
    EXPECT_EQ(answer("friend_add", add("gabe")), "error: \"no_api_key\"");
    // The key store was read once and Steam was not reached, so the key is checked before any
    // request goes out.
    EXPECT_EQ(key_reads(), 1);
    EXPECT_EQ(steam_.server().request_count(), 0U);
    store_key();

    const std::string nbsp = "\xC2\xA0";
    // Three near misses of an id: 6561198100000003 has 16 digits, 765611981000000030 has 18, and
    // 7656119810000000x ends in a letter. None counts as a Steam id, so each is sent to Steam as a
    // vanity name.
    const std::string sixteen = steam_id(3).substr(1);
    const std::string eighteen = steam_id(3) + "0";
    const std::string with_letter = steam_id(3).substr(0, 16) + "x";
    const struct {
        std::string input;
        std::string expected;
        std::vector<std::string> vanity_asked;  // names sent to ResolveVanityURL by this call
    } cases[] = {
        {nbsp + " " + steam_id(1) + "\t" + nbsp, member_json(steam_id(1), "Alyx", kNow), {}},
        {"  gabe\n", member_json(steam_id(2), "Gabe", kNow), {"gabe"}},
        {sixteen, "error: \"vanity_not_resolved\"", {sixteen}},
        {eighteen, "error: \"vanity_not_resolved\"", {eighteen}},
        {with_letter, "error: \"vanity_not_resolved\"", {with_letter}},
        {"nosteamid", "error: \"vanity_not_resolved\"", {"nosteamid"}},
        {" " + nbsp, "error: \"vanity_not_resolved\"", {""}},
        {kUser, "error: \"self_add\"", {}},
        {"myself", "error: \"self_add\"", {"myself"}},
        {"refused401", "error: \"invalid_api_key\"", {"refused401"}},
        {"refused403", "error: \"invalid_api_key\"", {"refused403"}},
        {"broken500", "error: \"steam_error\"", {"broken500"}},
        {"garbled", "error: \"network_error\"", {"garbled"}},
        {steam_id(9), "error: \"no_player\"", {}},
    };
    // Grows with each case, because vanity_names_asked() returns the whole history. A case that
    // expects no lookup leaves it unchanged, so a needless request would fail the comparison.
    std::vector<std::string> asked;
    // Starts with the two refusals made above, before the table of cases.
    Lines expected_log = {{"not_signed_in", "group"}, {"no_api_key", "group"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(answer("friend_add", add(c.input)), c.expected);
        asked.insert(asked.end(), c.vanity_asked.begin(), c.vanity_asked.end());
        EXPECT_EQ(vanity_names_asked(), asked);
        if (c.expected.starts_with("error: ")) {
            // Cuts the bare code out of the reply. The prefix with its opening quote is 8
            // characters, and the closing quote makes 9 to drop: for no_player the reply has 18
            // characters, so 9 are taken from position 8.
            expected_log.emplace_back(c.expected.substr(8, c.expected.size() - 9), "group");
        }
    }
    EXPECT_EQ(log(), expected_log);
    // Only the two players that exist were written; the key went only to Steam.
    const auto members = group::members(*db_);
    ASSERT_TRUE(members);
    EXPECT_EQ(members->size(), 2U);
    for (const auto& r : steam_.requests(FakeSteam::kResolveVanity)) {
        EXPECT_EQ(r.param("key"), kKey);
    }
}

// The reply and the table differ on purpose: the second reply carries the time of the second call,
// 1700000500, while the stored row keeps 1700000000 and takes the new name.
TEST_F(FriendAdd, ReAddingRefreshesNameAndKeepsTheFirstDate) {
    sign_in();
    store_key();
    ASSERT_EQ(answer("friend_add", add(steam_id(1))), member_json(steam_id(1), "Alyx", kNow));
    // Replaces the player list, so the same id now comes back under another name.
    steam_.players({FakeSteam::player_json(steam_id(1), "Alyx Vance")});
    clock_.set_unix(kNow + 500);
    EXPECT_EQ(answer("friend_add", add(steam_id(1))), member_json(steam_id(1), "Alyx Vance", kNow + 500));
    const auto members = group::members(*db_);
    ASSERT_TRUE(members);
    EXPECT_EQ(*members,
              (std::vector<group::GroupMember>{
                  {steam_id(1), "Alyx Vance", "https://avatars.example/" + steam_id(1) + ".jpg", kNow}}));
}

TEST_F(FriendAdd, FifteenMembersRefuseEveryInputBeforeItIsRead) {
    sign_in();
    store_key();
    // These rows go straight into the table without a request, so the Steam counts checked at the
    // end start from zero.
    for (int i = 0; i < 14; ++i) {
        add_member(steam_id(100 + i), "m" + std::to_string(i));
    }
    // The fifteenth fits.
    EXPECT_EQ(answer("friend_add", add(steam_id(1))), member_json(steam_id(1), "Alyx", kNow));
    // A present member, a new player, an unknown name and an empty input all get the same refusal.
    // Even a refresh of a present member is turned down once the group is full.
    for (const std::string& input :
         {steam_id(1), steam_id(2), std::string("nobody-knows"), std::string("")}) {
        EXPECT_EQ(answer("friend_add", add(input)), "error: \"group_full\"") << input;
    }
    EXPECT_EQ(steam_.count(FakeSteam::kResolveVanity), 0U);
    // The one summary request belongs to the fifteenth member; the four refused calls added none.
    EXPECT_EQ(steam_.count(FakeSteam::kPlayerSummaries), 1U);
    EXPECT_EQ(log(), Lines(4, {"group_full", "group"}));
}

// Nobody is signed in here, yet the reply is not not_signed_in: the arguments are checked before
// the command's own checks, and such an error is not recorded. The message must also repeat the
// number exactly, although it is too large for a double to hold every digit.
TEST_F(FriendAdd, ANumberForInputIsAnArgumentError) {
    EXPECT_EQ(answer("friend_add", R"({"input":76561198000000002})"),
              "error: \"invalid args `input` for command `friend_add`: invalid type: integer "
              "`76561198000000002`, expected a string\"");
    EXPECT_TRUE(log().empty());
}

}  // namespace
}  // namespace group_test
