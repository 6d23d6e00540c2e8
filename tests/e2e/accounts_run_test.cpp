// A user's accounts in the real program, against loopback fakes of Steam, its OpenID provider and the
// product service, with the secrets in a real keyring: a validated Web API key, the Steam sign-in through
// the browser and the local callback, the product account by device code, the machine report and list,
// and all of it still there after a restart.
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "program_fixture.h"
#include "runtime/http/http_client.h"
#include "support/curl_global.h"
#include "support/fake_openid.h"
#include "support/fake_product.h"
#include "support/fake_steam.h"
#include "support/run_awaitable.h"

namespace {

using e2e::kCallLimit;
using e2e::kStartLimit;
using test_support::FakeSteam;

using e2e::kSteamId;

class AccountsRun : public e2e::KeyringProgramTest {
  protected:
    void SetUp() override {
        KeyringProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Steam refuses the first key it is asked about and knows the user after that.
        steam_.script(FakeSteam::kPlayerSummaries,
                      {test_support::FakeResponse{.status = 403, .body = "Forbidden"},
                       test_support::FakeResponse{
                           .status = 200,
                           .body = std::string(R"({"response":{"players":[{"steamid":")") + kSteamId +
                                   R"(","personaname":"Gordon","avatarfull":"https://avatars.example/g.jpg",)"
                                   R"("communityvisibilitystate":3,"profilestate":1}]}})"}});
        steam_.reply(FakeSteam::kOwnedGames, 200, R"({"response":{"game_count":2,"games":[]}})");
        product_.auto_approve_after(1);
        product_.set_account(kSteamId, {"lighting"});
        e2e::point_at(home_, e2e::kSteamEndpoints, steam_.server().url());
        e2e::point_at(home_, runtime::Endpoint::steam_openid, openid_.base());
        e2e::point_at(home_, runtime::Endpoint::product_api, product_.base_url());
    }

    FakeSteam steam_;
    test_support::FakeOpenId openid_;
    test_support::FakeProduct product_;
};

TEST_F(AccountsRun, KeySteamSignInDeviceSignInAndMachineSyncSurviveARestart) {
    e2e::CdpClient cdp;
    auto first = start_attached(cdp, {"--background"}, "first.log");
    ASSERT_TRUE(first);

    // The key is checked with Steam before it is kept: a refused one is not.
    EXPECT_EQ(invoke(cdp, "api_key_status"), R"(resolved {"present":false})");
    EXPECT_EQ(invoke(cdp, "api_key_set", {{"key", "REFUSED"}}),
              R"(resolved {"valid":false,"error":"invalid_api_key"})");
    EXPECT_EQ(invoke(cdp, "api_key_status"), R"(resolved {"present":false})");
    EXPECT_EQ(invoke(cdp, "api_key_set", {{"key", "  E2EKEY \n"}}),
              R"(resolved {"valid":true,"error":null})");
    EXPECT_EQ(invoke(cdp, "api_key_status"), R"(resolved {"present":true})");
    const auto checks = steam_.requests(FakeSteam::kPlayerSummaries);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[1].param("key"), "E2EKEY");

    // The machine report goes to the product service under this client's id. The background pass may
    // have sent it already on a slow machine, and then this one finds it unchanged.
    const std::string pass = invoke(cdp, "play_sync_run");
    EXPECT_TRUE(pass == R"(resolved "synced")" || pass == R"(resolved "unchanged")") << pass;
    const auto reports = product_.machines();
    ASSERT_EQ(reports.size(), 1u);
    const auto machines = resolved(cdp, "machines_list");
    EXPECT_EQ(machines["this_client_id"], reports.begin()->first) << machines.dump();
    ASSERT_EQ(machines["machines"].size(), 1u) << machines.dump();
    EXPECT_EQ(machines["machines"][0]["client_id"], reports.begin()->first);

    // Steam sign-in: the browser goes to the provider, which sends it back to the program's callback.
    const auto login = resolved(cdp, "auth_sign_in_start");
    ASSERT_TRUE(login.is_string()) << login.dump();
    EXPECT_TRUE(login.get<std::string>().starts_with(openid_.login_endpoint() + "?")) << login.dump();
    EXPECT_NE(browse(login.get<std::string>()).find("signed in"), std::string::npos);
    nlohmann::json user;
    EXPECT_TRUE(e2e::eventually(
        [&] {
            user = resolved(cdp, "auth_get_current_user");
            return user.is_object();
        },
        kCallLimit));
    EXPECT_EQ(user.value("steam_id", ""), kSteamId) << user.dump();
    EXPECT_EQ(user.value("persona_name", ""), "Gordon");
    ASSERT_EQ(openid_.checks().size(), 1u) << "the provider confirmed the assertion once";

    // The product account by device code: pending until the user approves on the service's page.
    const auto code = resolved(cdp, "account_sign_in_start");
    EXPECT_FALSE(code.value("userCode", "").empty()) << code.dump();
    EXPECT_EQ(invoke(cdp, "account_sign_in_poll"), R"(resolved {"status":"pending"})");
    EXPECT_EQ(invoke(cdp, "account_sign_in_poll"), R"(resolved {"status":"approved"})");
    const auto account = resolved(cdp, "account_status");
    EXPECT_EQ(account.value("signedIn", false), true) << account.dump();
    EXPECT_EQ(account["features"], nlohmann::json::array({"lighting"}));

    // Secrets live in the keyring and the rest in the store: a new run knows all of it.
    first->signal(SIGTERM);
    const auto ended = first->wait(kStartLimit);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 0) << first->log();
    auto second = start({"--background"}, "second.log");
    ASSERT_TRUE(second->started());
    e2e::CdpClient again;
    ASSERT_TRUE(attach(again, *second)) << second->log();
    EXPECT_EQ(invoke(again, "api_key_status"), R"(resolved {"present":true})");
    EXPECT_EQ(resolved(again, "auth_get_current_user").value("steam_id", ""), kSteamId);
    const auto restored = resolved(again, "account_status");
    EXPECT_EQ(restored.value("signedIn", false), true) << restored.dump();
    EXPECT_EQ(restored["features"], nlohmann::json::array({"lighting"}));
    const auto accounts = product_.requests("GET", "/lumenhaven/account");
    ASSERT_FALSE(accounts.empty());
    EXPECT_TRUE(accounts.back().header("authorization").value_or("").starts_with("Bearer "));
    second->signal(SIGTERM);
    EXPECT_EQ(second->wait(kStartLimit), std::optional<int>(0)) << second->log();
}

}  // namespace
