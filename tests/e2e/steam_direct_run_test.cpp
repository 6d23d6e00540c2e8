// The Steam client link through the real program: the page's bridge turns direct updates on (the marker
// appears in the Steam folder of the private home), the status sees the fake debugging endpoint, and the
// download queue comes back from it.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "program_fixture.h"
#include "support/fake_steam_debug.h"

namespace {

namespace fs = std::filesystem;

class SteamDirectRun : public e2e::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        e2e::point_at(home_, runtime::Endpoint::steam_debug, debug_.base());
        fs::create_directories(steam_dir_);
    }

    fs::path steam_dir_ = home_.home() / ".local/share/Steam";
    test_support::FakeSteamDebug debug_;
};

TEST_F(SteamDirectRun, SwitchStatusAndQueueThroughTheBridge) {
    const std::string queue =
        R"({"overview":{"appId":440,"phase":"Downloading","paused":false,"networkBytesPerSecond":10,)"
        R"("discBytesPerSecond":20,"percent":50,"etaSeconds":30},"items":[{"appId":440,"active":true,)"
        R"("paused":false,"completed":false,"queueIndex":0,"downloadedBytes":5,"totalBytes":10,"percent":50,)"
        R"("etaSeconds":30}]})";
    debug_.frames(test_support::FakeSteamDebug::reply_with_value(queue));

    e2e::CdpClient cdp;
    auto program = start_attached(cdp, {}, "program.log");
    ASSERT_TRUE(program);

    EXPECT_EQ(invoke(cdp, "steam_direct_status"),
              R"(resolved {"enabled":false,"marker":false,"connected":false,"steamRunning":false})");
    EXPECT_EQ(invoke(cdp, "steam_downloads_get"), R"(rejected "steam_direct_off")");
    EXPECT_TRUE(debug_.target_requests().empty());

    EXPECT_EQ(invoke(cdp, "steam_direct_set", {{"enabled", true}}), "resolved null");
    EXPECT_TRUE(fs::exists(steam_dir_ / ".cef-enable-remote-debugging"));
    EXPECT_EQ(invoke(cdp, "steam_direct_status"),
              R"(resolved {"enabled":true,"marker":true,"connected":true,"steamRunning":false})");
    EXPECT_EQ(invoke(cdp, "steam_downloads_get"), "resolved " + queue);
    EXPECT_EQ(debug_.evaluations().size(), 1U);
}

}  // namespace
