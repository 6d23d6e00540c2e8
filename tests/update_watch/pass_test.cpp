// Passes of the update watch over a stub Steam scan and Battle.net list, recording what would be shown:
// each pending update is announced once, the set follows what is pending, and the switch and the stored
// set's failures behave.
#include "update_watch/pass.h"

#include <mutex>

#include <gtest/gtest.h>

#include "db/db.h"
#include "runtime/async/async.h"
#include "settings/store.h"
#include "support/db_fixture.h"
#include "support/fake_clock.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

using steam_local::InstalledSteamGame;
using update_watch::NotificationRequest;
using Lines = std::vector<std::pair<std::string, std::string>>;

InstalledSteamGame pending_game(std::uint32_t id, std::string name, std::uint64_t build = 100) {
    InstalledSteamGame g;
    g.app_id = id;
    g.name = std::move(name);
    g.state_flags = 6;
    g.fully_installed = true;
    g.build_id = build;
    return g;
}

battlenet::BattlenetGame bnet_game(std::string uid, std::string name, bool pending) {
    battlenet::BattlenetGame g;
    g.uid = std::move(uid);
    g.name = std::move(name);
    g.build_config = "cfg1";
    g.update_pending = pending;
    return g;
}

class UpdatePass : public ::testing::Test {
  protected:
    UpdatePass() { db_ = test_support::open_app_db(home_, clock_); }

    void run() {
        const update_watch::PassDeps deps{
            *db_,
            runtime_,
            [this] {
                ++scans_;
                if (scan_fails_) {
                    throw std::runtime_error("library folders unreadable");
                }
                return steam_;
            },
            [this]() -> boost::asio::awaitable<std::vector<battlenet::BattlenetGame>> { co_return bnet_; },
            [this](std::uint32_t app_id) -> boost::asio::awaitable<std::optional<std::filesystem::path>> {
                art_for_.push_back(app_id);
                co_return std::filesystem::path("/art/" + std::to_string(app_id) + ".jpg");
            },
            [this](NotificationRequest request) { shown_.push_back(std::move(request)); },
            [this](std::string_view code, std::string_view module) { log_(code, module); },
            "com.example.lumenhaven-test",
            clock_};
        test_support::run_awaitable([&]() -> boost::asio::awaitable<int> {
            co_await update_watch::run_pass(deps);
            co_return 0;
        }());
    }

    std::optional<std::string> announced() {
        return settings::get(*db_, "update_notified").value_or(std::nullopt);
    }

    test_support::TempHome home_;
    test_support::FakeClock clock_;
    std::shared_ptr<db::Db> db_;
    runtime::Runtime runtime_{test_support::small_runtime()};
    test_support::RecordLog log_;
    std::vector<InstalledSteamGame> steam_;
    std::vector<battlenet::BattlenetGame> bnet_;
    std::vector<NotificationRequest> shown_;
    std::vector<std::uint32_t> art_for_;
    int scans_ = 0;
    bool scan_fails_ = false;
};

TEST_F(UpdatePass, EachPendingUpdateIsAnnouncedOnceAndTheSetFollowsWhatIsPending) {
    steam_ = {pending_game(10, "Alpha"), pending_game(20, "Beta"), pending_game(30, "")};
    run();
    ASSERT_EQ(shown_.size(), 1U);
    EXPECT_EQ(shown_[0].title, "3 game updates available");
    EXPECT_EQ(shown_[0].body, "Alpha, Beta, App 30");
    EXPECT_EQ(shown_[0].image, std::filesystem::path("/art/10.jpg"));
    EXPECT_EQ(shown_[0].url, "steam://open/downloads");
    EXPECT_EQ(shown_[0].app_id, "com.example.lumenhaven-test");
    EXPECT_EQ(announced(), R"(["10:100","20:100","30:100"])");

    run();
    EXPECT_EQ(shown_.size(), 1U);
    EXPECT_EQ(announced(), R"(["10:100","20:100","30:100"])");

    steam_.push_back(pending_game(40, "Delta"));
    run();
    ASSERT_EQ(shown_.size(), 2U);
    EXPECT_EQ(shown_[1].title, "Update available");
    EXPECT_EQ(shown_[1].body, "Delta");
    EXPECT_EQ(art_for_, (std::vector<std::uint32_t>{10, 40}));
    EXPECT_EQ(announced(), R"(["10:100","20:100","30:100","40:100"])");

    steam_[0].state_flags = 4;  // Alpha finished updating
    run();
    EXPECT_EQ(shown_.size(), 2U);
    EXPECT_EQ(announced(), R"(["20:100","30:100","40:100"])");

    steam_[1].build_id = 101;  // a newer build of Beta is pending: a new key
    run();
    ASSERT_EQ(shown_.size(), 3U);
    EXPECT_EQ(shown_[2].body, "Beta");
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(UpdatePass, BattlenetIsAnnouncedAfterSteamWithoutArtAndJoinsTheSet) {
    steam_ = {pending_game(10, "Alpha")};
    bnet_ = {bnet_game("wow", "World of Warcraft", true), bnet_game("s2", "StarCraft II", false)};
    run();
    ASSERT_EQ(shown_.size(), 2U);
    EXPECT_EQ(shown_[0].url, "steam://open/downloads");
    EXPECT_EQ(shown_[1].title, "Battle.net: Update available");
    EXPECT_EQ(shown_[1].body, "World of Warcraft");
    EXPECT_EQ(shown_[1].image, std::nullopt);
    EXPECT_EQ(shown_[1].url, "battlenet://");
    EXPECT_EQ(announced(), R"(["10:100","bnet:wow:cfg1"])");
    run();
    EXPECT_EQ(shown_.size(), 2U);
}

TEST_F(UpdatePass, SwitchedOffNothingIsScannedShownOrWritten) {
    steam_ = {pending_game(10, "Alpha")};
    ASSERT_TRUE(settings::set(*db_, "update_notifications", "0", 1));
    ASSERT_TRUE(settings::set(*db_, "update_notified", "kept", 1));
    run();
    EXPECT_EQ(scans_, 0);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(announced(), "kept");
    ASSERT_TRUE(settings::set(*db_, "update_notifications", "1", 1));
    run();
    EXPECT_EQ(scans_, 1);
    EXPECT_EQ(shown_.size(), 1U);  // an unreadable set announces everything
    EXPECT_EQ(announced(), R"(["10:100"])");
}

TEST_F(UpdatePass, AFailedScanDropsItsKeysAndAFailedWriteIsRecorded) {
    steam_ = {pending_game(10, "Alpha")};
    run();
    scan_fails_ = true;
    run();
    EXPECT_EQ(announced(), "[]");
    scan_fails_ = false;
    const auto refused = db_->with([](db::Connection& c) {
        return c.exec(
            "CREATE TRIGGER refuse_set BEFORE UPDATE ON settings WHEN NEW.key = 'update_notified' "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    });
    ASSERT_TRUE(refused);
    run();
    EXPECT_EQ(shown_.size(), 2U);
    EXPECT_EQ(announced(), "[]");
    EXPECT_EQ(log_.lines(), (Lines{{"update_notified_write_error", "update_watch"}}));
    run();  // still unrecorded in the set, so announced again
    EXPECT_EQ(shown_.size(), 3U);
}

}  // namespace
