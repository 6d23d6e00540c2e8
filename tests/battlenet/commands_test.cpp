// The three Battle.net commands through a real dispatcher, against a fixture agent folder inside a Wine
// prefix, the loopback version service, the recording opener and a stand-in for wine that records how it
// was started.
#include "battlenet/commands.h"

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "battlenet/version_cache.h"
#include "platform/battlenet.h"
#include "runtime/command/dispatcher.h"
#include "support/curl_global.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/fake_battlenet.h"
#include "support/fake_clock.h"
#include "support/io_thread.h"
#include "support/product_db_writer.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

namespace fs = std::filesystem;
namespace pb = test_support::product_db;
using namespace std::chrono_literals;
using Lines = std::vector<std::pair<std::string, std::string>>;

// Records its arguments and the link targets of its open descriptors beside itself, then ends.
constexpr std::string_view kStandInWine = R"(#!/bin/sh
dir=$(dirname "$0")
printf '%s\n' "$@" > "$dir/argv.tmp"
ls -l /proc/$$/fd > "$dir/fds" 2>&1
mv "$dir/argv.tmp" "$dir/argv"
)";

class BattlenetCommands : public ::testing::Test {
  protected:
    // The body runs after the members below have been built, so tools_, app_ and clock_ are ready
    // although they are declared further down. Deps has no slot for the version cache, which is
    // why it is handed to the app's states here. It runs on the fake clock.
    BattlenetCommands() {
        test_support::write_file(tools_ / "wine", kStandInWine);
        // The script is started by its path as a program, so it needs the execute bit, and the
        // read bit so that sh can load it.
        fs::permissions(tools_ / "wine", fs::perms::owner_all);
        app_.states().manage(std::make_shared<battlenet::VersionCache>(clock_));
    }

    // Just the wine program varies between calls. The rest comes from the fixture's own objects,
    // which is what lets a test inspect the opener after a command has run.
    battlenet::Deps deps(std::string wine) {
        return battlenet::Deps{objects_.runtime, objects_.http, objects_.endpoints, objects_.opener,
                               objects_.reaper,  places_,       std::move(wine)};
    }

    test_support::CallProbe::Reply call(const std::string& name, const std::string& args = "{}",
                                        std::string wine = "") {
        // The log callback stores its two texts as one pair, the error code first and "battlenet"
        // second, the order the expected Lines are written in.
        runtime::Dispatcher dispatcher(
            battlenet::commands(deps(wine.empty() ? (tools_ / "wine").string() : wine)), app_,
            [this](std::string_view c, std::string_view m) { log_(c, m); }, io_.executor());
        return test_support::call_and_wait(dispatcher, name, args);
    }

    // agent_dir is an optional and is dereferenced unchecked, which holds because places_ comes
    // from the Wine layout, where the folder is set.
    void write_agent(const std::string& product_db) {
        test_support::write_file(*places_.agent_dir / "product.db", product_db);
    }

    // The launcher where Wine keeps drive C, reached through the prefix's drive link as Wine makes it.
    fs::path install_launcher() {
        // This is the real folder on the fake drive C. The path returned below names the same
        // folder through the dosdevices link.
        const auto folder = prefix_ / "drive_c/Program Files (x86)/Battle.net";
        test_support::write_file(folder / "Battle.net.exe", "MZ");
        fs::create_directories(prefix_ / "dosdevices");
        // A relative link target is resolved from the folder holding the link, so "../drive_c"
        // seen from dosdevices is the prefix's own drive_c.
        fs::create_directory_symlink("../drive_c", prefix_ / "dosdevices/c:");
        // The uid "battle.net" marks the launcher's own install. Its path is written in Windows
        // form, so finding the program requires translating drive and backslashes into the prefix.
        write_agent(
            pb::install({.uid = "battle.net", .install_path = R"(C:\Program Files (x86)\Battle.net)"}));
        return prefix_ / "dosdevices/c:/Program Files (x86)/Battle.net/Battle.net.exe";
    }

    // The stand-in's record, once it has run (bounded against a hang).
    std::optional<std::string> stand_in_record(const std::string& name) {
        // Waiting for argv covers both records: the script writes argv.tmp, then fds, and renames
        // argv.tmp to argv last, so once argv exists both files are complete. The limit is 500
        // waits of 10 ms, about five seconds.
        for (int i = 0; i < 500 && !fs::exists(tools_ / "argv"); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        if (!fs::exists(tools_ / "argv")) {
            return std::nullopt;
        }
        return test_support::read_file(tools_ / name);
    }

    // Members are built in this order. prefix_, tools_ and places_ are computed from home_, so it
    // must stay first; it is also destroyed last, after everything that uses its folder.
    test_support::TempHome home_;
    fs::path prefix_ = home_.root() / "prefix";
    fs::path tools_ = home_.root() / "tools";
    platform::BattlenetPlaces places_ = platform::wine_battlenet_places(prefix_);
    test_support::FakeBattlenet fake_;
    test_support::FakeClock clock_;
    test_support::RecordLog log_;
    test_support::FakeApp app_;
    // Declared before the objects: their runtime's blocking pool is joined first, so no job still holds
    // work on this context when it goes.
    test_support::IoThread io_;
    // Takes its endpoints from fake_, which therefore has to be declared earlier.
    test_support::TestObjects objects_{fake_.endpoints()};
    // Declared last so that it is destroyed first, while the objects it was given and the thread
    // behind it still exist.
    test_support::IoThread::Running running_ = io_.start({objects_.reach()});
};

TEST_F(BattlenetCommands, GamesListTheInstalledGamesWithTheirUpdateState) {
    // Three installs for three outcomes: "wow" has build "old" against the service's "new", "odd"
    // has an empty region and the same build as the latest, and "battle.net" is the launcher
    // itself and must not be listed.
    write_agent(pb::install({.uid = "wow",
                             .install_path = "/g/wow",
                             .subfolder = "_retail_",
                             .build_config = "old",
                             .last_played_ms = 1'700'000'000'999}) +
                pb::install({.uid = "odd", .install_path = "/g/odd", .region = "", .build_config = "same"}) +
                pb::install({.uid = "battle.net"}));
    // The summary names just "odd", so its name and cover must come from here while those of "wow"
    // come from the product table.
    test_support::write_file(
        *places_.agent_dir / "aggregate.json",
        R"({"installed":[{"product_id":"odd","name":"Odd","box_art_uri":"https://a/odd.png"}]})");
    fake_.latest("eu", "wow", "new");
    // Registered under "us" because an empty region is looked up as "us".
    fake_.latest("us", "odd", "same");
    const auto reply = call("battlenet_games_get");
    ASSERT_TRUE(reply.ok) << reply.json;
    // Comparing the whole text pins member order and nulls too. The last-played time is cut, not
    // rounded up: 1700000000999 ms becomes 1700000000 s. "odd" was not played, so it gets null.
    EXPECT_EQ(reply.json,
              R"([{"uid":"wow","name":"World of Warcraft","version":"1.0.0","install_dir":"/g/wow/_retail_",)"
              R"("last_played":1700000000,"cover_url":"http://art.localhost/boxart/wow/box-enUS.webp",)"
              R"("multiplayer":true,"update_pending":true},)"
              R"({"uid":"odd","name":"Odd","version":"1.0.0","install_dir":"/g/odd","last_played":null,)"
              R"("cover_url":"https://a/odd.png","multiplayer":false,"update_pending":false}])");
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(BattlenetCommands, NoAgentFolderGivesAnEmptyListAndRunningIsAlwaysNull) {
    // A missing agent folder is an ordinary empty result, not an error.
    EXPECT_EQ(call("battlenet_games_get").json, "[]");
    // An install is put in place first, so the null below does not come from having no games.
    write_agent(pb::install({.uid = "wow"}));
    const auto running = call("battlenet_running_get");
    EXPECT_TRUE(running.ok);
    EXPECT_EQ(running.json, "null");
    EXPECT_EQ(fake_.count(), 0U);
}

TEST_F(BattlenetCommands, TheUidIsCheckedBeforeAnythingElse) {
    for (const char* uid : {"wow", "", "W_o_W9"}) {
        const auto reply =
            call("open_battlenet_game", std::string(R"({"uid":")") + uid + R"(","action":"play"})");
        EXPECT_TRUE(reply.ok) << uid << reply.json;
    }
    EXPECT_EQ(objects_.opener.opened, (std::vector<std::string>{"battlenet://game/wow", "battlenet://game/",
                                                                "battlenet://game/W_o_W9"}));
    // With the launcher present, a refused "details" cannot be blamed on a missing install, which
    // would give battlenet_not_installed.
    install_launcher();
    for (const char* uid : {"w-o", "w.o", "w/o", "wów"}) {
        for (const char* action : {"play", "details"}) {
            const auto reply = call("open_battlenet_game",
                                    std::string(R"({"uid":")") + uid + R"(","action":")" + action + "\"}");
            EXPECT_FALSE(reply.ok);
            EXPECT_EQ(reply.json, R"("battlenet_bad_uid")") << uid << action;
        }
    }
    // Still the three addresses from the accepted uids: a refused uid reaches neither the opener
    // nor, as the next check shows, wine.
    EXPECT_EQ(objects_.opener.opened.size(), 3U);
    EXPECT_FALSE(fs::exists(tools_ / "argv"));
    // Four bad uids times two actions make eight lines, so the three accepted calls logged
    // nothing.
    EXPECT_EQ(log_.lines().size(), 8U);
    EXPECT_EQ(log_.lines().front(), (std::pair<std::string, std::string>{"battlenet_bad_uid", "battlenet"}));
}

// The opener's failure comes back as an error code in the reply and is logged once under the same
// code.
TEST_F(BattlenetCommands, PlayFailsWithTheOpener) {
    objects_.opener.fail = true;
    EXPECT_EQ(call("open_battlenet_game", R"({"uid":"wow","action":"play"})").json,
              R"("battlenet_open_error")");
    EXPECT_EQ(log_.lines(), (Lines{{"battlenet_open_error", "battlenet"}}));
}

TEST_F(BattlenetCommands, DetailsStartsTheLauncherUnderWineWithOnlyTheGameArgument) {
    const auto exe = install_launcher();
    // Open in this process without close-on-exec: the launcher must not inherit it.
    const int leak = ::open((home_.root() / "marker").c_str(), O_RDWR | O_CREAT, 0600);
    // Numbers 0 to 2 belong to the standard streams, so the marker must sit above them to show
    // whether extra descriptors are passed on.
    ASSERT_GE(leak, 3);
    // The marker stays open throughout the call and is closed before the assertions, so a failing
    // one cannot leave it open.
    const auto reply = call("open_battlenet_game", R"({"uid":"wow","action":"details"})");
    ::close(leak);
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(reply.json, "null");
    // The script prints its arguments one per line without its own name, so this text proves there
    // were exactly two: the program and the game.
    EXPECT_EQ(stand_in_record("argv"), exe.string() + "\n--game=wow\n");
    const auto fds = stand_in_record("fds").value_or("");
    // The listing shows link targets, so an inherited marker would appear in it by its path.
    EXPECT_EQ(fds.find("marker"), std::string::npos) << fds;
    EXPECT_TRUE(log_.lines().empty());
}

// The steps build on each other: every call removes the previous obstacle and meets the next one,
// and the final comparison checks that the four failures were logged once each and in order.
TEST_F(BattlenetCommands, DetailsFailures) {
    EXPECT_EQ(call("open_battlenet_game", R"({"uid":"wow","action":"details"})").json,
              R"("battlenet_not_installed")");  // no product.db
    write_agent(pb::install({.uid = "wow"}));
    EXPECT_EQ(call("open_battlenet_game", R"({"uid":"wow","action":"details"})").json,
              R"("battlenet_not_installed")");  // no launcher install
    const auto exe = install_launcher();
    fs::remove(exe);
    EXPECT_EQ(call("open_battlenet_game", R"({"uid":"wow","action":"details"})").json,
              R"("battlenet_not_installed")");  // its program is gone
    // With the program back in place, the wine path is the one thing left that can fail, and the
    // code changes from battlenet_not_installed to battlenet_open_error.
    test_support::write_file(exe, "MZ");
    EXPECT_EQ(call("open_battlenet_game", R"({"uid":"wow","action":"details"})", "/nonexistent/wine").json,
              R"("battlenet_open_error")");
    EXPECT_EQ(log_.lines(), (Lines{{"battlenet_not_installed", "battlenet"},
                                   {"battlenet_not_installed", "battlenet"},
                                   {"battlenet_not_installed", "battlenet"},
                                   {"battlenet_open_error", "battlenet"}}));
}

TEST(BattlenetLauncher, PathsAndCommandLinesOfBothSystems) {
    const auto wine = platform::wine_battlenet_places("/p");
    // The agent folder is addressed through drive_c directly, while paths read from the database
    // go through the dosdevices links, which also cover drives other than C.
    EXPECT_EQ(wine.agent_dir, fs::path("/p/drive_c/ProgramData/Battle.net/Agent"));
    // The drive letter is lowered and backslashes become slashes: "C:\Program Files" turns into
    // "c:/Program Files" under dosdevices.
    EXPECT_EQ(platform::agent_path(wine, R"(C:\Program Files\Battle.net)"),
              fs::path("/p/dosdevices/c:/Program Files/Battle.net"));
    EXPECT_EQ(platform::agent_path(wine, "d:/Games"), fs::path("/p/dosdevices/d:/Games"));
    // Without a drive letter there is nothing to translate, so the path is returned as it is.
    EXPECT_EQ(platform::agent_path(wine, "/already/unix"), fs::path("/already/unix"));
    EXPECT_EQ(platform::launcher_argv(wine, "/p/x/Battle.net.exe", "wow", "wine"),
              (std::vector<std::string>{"wine", "/p/x/Battle.net.exe", "--game=wow"}));

    // The empty second member means there is no Wine prefix, so even "C:/x" is left alone below.
    const platform::BattlenetPlaces mac{fs::path("/Users/Shared/Battle.net/Agent"), std::nullopt};
    EXPECT_EQ(platform::agent_path(mac, "C:/x"), fs::path("C:/x"));
    const auto app = platform::launcher_app(mac, "/Applications");
    EXPECT_EQ(app, fs::path("/Applications/Battle.net.app"));
    // The wine argument plays no part here. What follows --args is handed by open to the started
    // app.
    EXPECT_EQ(platform::launcher_argv(mac, app, "wow", "wine"),
              (std::vector<std::string>{"/usr/bin/open", "-a", "/Applications/Battle.net.app", "--args",
                                        "--game=wow"}));
}

}  // namespace
