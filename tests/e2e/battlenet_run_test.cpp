// Battle.net in the real program: a Wine prefix in the private home with a fixture agent folder, the
// version service at a loopback fake. The page's bridge sees the outdated game marked, and a uid that is
// not plain refused.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "program_fixture.h"
#include "support/curl_global.h"
#include "support/fake_battlenet.h"
#include "support/product_db_writer.h"

namespace {

namespace pb = test_support::product_db;

class BattlenetRun : public e2e::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const auto prefix = home_.home() / "wine";
        test_support::write_file(
            prefix / "drive_c/ProgramData/Battle.net/Agent/product.db",
            pb::install({.uid = "wow", .install_path = "/g/wow", .build_config = "old"}) +
                pb::install({.uid = "s2", .install_path = "/g/s2", .build_config = "cur"}));
        home_.set_env("WINEPREFIX", prefix.string());
        e2e::point_at(home_, runtime::Endpoint::battlenet_version, versions_.base());
        versions_.latest("eu", "wow", "new");
        versions_.latest("eu", "s2", "cur");
    }

    test_support::FakeBattlenet versions_;
};

TEST_F(BattlenetRun, TheOutdatedGameIsMarkedAndAnOddUidRefused) {
    e2e::CdpClient cdp;
    auto program = start_attached(cdp, {"--background"}, "battlenet.log");
    ASSERT_TRUE(program);

    const std::string games = invoke(cdp, "battlenet_games_get");
    ASSERT_TRUE(games.starts_with("resolved ")) << games;
    const auto list = nlohmann::json::parse(games.substr(9), nullptr, false);
    ASSERT_EQ(list.size(), 2U) << games;
    EXPECT_EQ(list[0]["name"], "World of Warcraft");
    EXPECT_EQ(list[0]["update_pending"], true);
    EXPECT_EQ(list[1]["update_pending"], false);
    EXPECT_EQ(versions_.count(), 2U);

    EXPECT_EQ(invoke(cdp, "open_battlenet_game", {{"uid", "w-o"}, {"action", "play"}}),
              R"(rejected "battlenet_bad_uid")");
    EXPECT_EQ(invoke(cdp, "battlenet_running_get"), "resolved null");
}

}  // namespace
