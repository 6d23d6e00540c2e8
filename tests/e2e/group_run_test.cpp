// The group in the real program, through the page's bridge: a member added by vanity name, the friend
// picker, the member list and the games the group shares, against the loopback Steam fake, with the key in
// a real keyring and the user signed in through the OpenID fake.
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "program_fixture.h"
#include "runtime/http/http_client.h"
#include "support/curl_global.h"
#include "support/fake_openid.h"
#include "support/fake_steam.h"
#include "support/run_awaitable.h"

namespace {

using e2e::kStartLimit;
using test_support::FakeResponse;
using test_support::FakeSteam;

using e2e::kAlyx;
using e2e::kBarney;
using e2e::kSteamId;

class GroupRun : public e2e::KeyringProgramTest {
  protected:
    void SetUp() override {
        KeyringProgramTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to stop by
        // itself.
        if (IsSkipped()) {
            return;
        }
        // Alyx alone is given a running game, 440, which the group_playing_get check relies on.
        steam_.players({FakeSteam::player_json(kSteamId, "Gordon"), FakeSteam::player_json(kBarney, "barney"),
                        FakeSteam::player_json(kAlyx, "Alyx", "440", "Team Fortress 2")});
        // Barney is given before Alyx, while the expected friends_list answer starts with Alyx, so
        // the two orders differ on purpose of the comparison.
        steam_.friend_lists(
            {{kSteamId, {.status = 200, .body = FakeSteam::friend_list_body({kBarney, kAlyx})}}});
        steam_.vanity_names({{"alyxv", FakeSteam::vanity_found(kAlyx)}});
        // The user owns 440 and 620, Alyx only 440: one game in common and one not. Barney needs
        // no library, as he never joins the group.
        steam_.libraries({
            {kSteamId,
             {.status = 200,
              .body = FakeSteam::owned_games_body({{440, "Team Fortress 2", 10}, {620, "Portal 2", 5}})}},
            {kAlyx, {.status = 200, .body = FakeSteam::owned_games_body({{440, "Team Fortress 2", 7}})}},
        });
        // The endpoints go into the home before the test body starts the program on it.
        e2e::point_at(home_, e2e::kSteamEndpoints, steam_.server().url());
        e2e::point_at(home_, runtime::Endpoint::steam_openid, openid_.base());
    }

    // As fixture members, the fakes outlive the program, which is a local of the test body.
    FakeSteam steam_;
    test_support::FakeOpenId openid_;
};

TEST_F(GroupRun, AddAMemberByVanityNameAndSeeFriendsMembersAndSharedGames) {
    e2e::CdpClient cdp;
    auto program = start_attached(cdp, {"--background"}, "group.log");
    ASSERT_TRUE(program);

    // Before sign-in the group's Steam commands are refused, and recorded.
    EXPECT_EQ(invoke(cdp, "friends_list"), R"(rejected "not_signed_in")");
    ASSERT_TRUE(sign_in_with_key(cdp, "E2EKEY"));

    // The spaces around the name must not keep it from matching the fake's "alyxv".
    const auto added = resolved(cdp, "friend_add", {{"input", " alyxv "}});
    EXPECT_EQ(added.value("steam_id", ""), kAlyx) << added.dump();
    EXPECT_EQ(added.value("persona_name", ""), "Alyx");
    // The latest vanity lookup must carry the key given at sign-in.
    EXPECT_EQ(steam_.requests(FakeSteam::kResolveVanity).back().param("key"), "E2EKEY");

    // Arrays compare in order and objects by all their fields, so a reordered friend or an extra
    // field fails here. Only Alyx, just added, has in_group true.
    EXPECT_EQ(resolved(cdp, "friends_list"),
              nlohmann::json::parse(std::string(R"([{"steam_id":")") + kAlyx +
                                    R"(","persona_name":"Alyx","avatar_url":"https://avatars.example/)" +
                                    kAlyx + R"(.jpg","in_group":true},{"steam_id":")" + kBarney +
                                    R"(","persona_name":"barney","avatar_url":"https://avatars.example/)" +
                                    kBarney + R"(.jpg","in_group":false}])"));
    // The signed-in user is not listed as a member, hence one entry.
    const auto members = resolved(cdp, "group_members_list");
    ASSERT_EQ(members.size(), 1U) << members.dump();
    EXPECT_EQ(members[0]["steam_id"], kAlyx);
    EXPECT_EQ(resolved(cdp, "group_playing_get"),
              nlohmann::json::parse(std::string(R"([{"steam_id":")") + kAlyx +
                                    R"(","app_id":440,"game_name":"Team Fortress 2"}])"));

    // Portal 2 is listed although Alyx lacks it: the answer covers games of either library, and
    // all_members_own tells them apart.
    const auto shared = resolved(cdp, "group_shared_games");
    ASSERT_EQ(shared["games"].size(), 2U) << shared.dump();
    EXPECT_EQ(shared["games"][0]["name"], "Portal 2");
    EXPECT_EQ(shared["games"][0]["all_members_own"], false);
    EXPECT_EQ(shared["games"][1]["name"], "Team Fortress 2");
    EXPECT_EQ(shared["games"][1]["all_members_own"], true);
    // The user's 10 minutes plus Alyx's 7.
    EXPECT_EQ(shared["games"][1]["total_playtime_minutes"], 17);
    EXPECT_EQ(shared["private_member_ids"], nlohmann::json::array());

    // Exit code 0 asks for an orderly end, as SIGTERM's default action would kill the process.
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait(kStartLimit), std::optional<int>(0)) << program->log();
}

}  // namespace
