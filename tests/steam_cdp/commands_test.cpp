// The six commands through a real dispatcher, against the loopback debugging endpoint, a fixture Steam
// folder in a private home and a fresh database: what is answered, what is recorded, and what the marker,
// the setting and the started Steam client look like afterwards.
#include "steam_cdp/commands.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "db/db_test_support.h"
#include "runtime/command/dispatcher.h"
#include "runtime/http/endpoints.h"
#include "runtime/http/http_client.h"
#include "settings/store.h"
#include "support/curl_global.h"
#include "support/db_fixture.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/fake_steam_debug.h"
#include "support/io_thread.h"
#include "support/steam_tree.h"
#include "support/test_objects.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::FakeFrame;
using test_support::FakeSteamDebug;
using Lines = std::vector<std::pair<std::string, std::string>>;

// Drives the switch, status and download commands end to end: a call goes through the dispatcher
// to its handler, which may touch the settings table, the marker file in the Steam folder or the
// fake debugging endpoint. The tests compare the JSON answer with the stored setting, the marker
// and the lines in log_, since one call can change some of these and fail on another. Script
// commands need the setting on first; set_setting writes it straight to the database and so leaves
// the marker alone. Frames given to the fake endpoint serve several evaluations until a test
// replaces them.
constexpr const char* kMarker = ".cef-enable-remote-debugging";

// Builds endpoints in which just the debugging URL leads to the fake. Other names get a fixed
// loopback port, so a request to the wrong service shows up as a failure and does not leave the
// machine.
runtime::Endpoints debug_at(const std::string& base) {
    return runtime::Endpoints::from([base](const std::string& name) -> std::optional<std::string> {
        if (name == "LUMENHAVEN_STEAM_DEBUG_URL") {
            return base;
        }
        return std::string("http://127.0.0.1:9");
    });
}

class SteamCdpCommands : public test_support::DbFixture {
  protected:
    void SetUp() override {
        DbFixture::SetUp();
        // Deps carries no database, so the commands get it from the app's managed state; it must
        // be registered before the first call.
        app_.states().manage(db_);
    }

    // Folds a reply into one comparable string: a success is its bare JSON, a failure gets a
    // prefix. The code after the prefix is JSON too, which is why the expected texts contain
    // quotes, as in error: "db_error".
    std::string answer(const std::string& name, const std::string& args = "{}") {
        const auto reply = test_support::call_and_wait(dispatcher_, name, args);
        return reply.ok ? reply.json : "error: " + reply.json;
    }
    std::string answer_at_once(const std::string& name, const std::string& args) {
        const auto reply = test_support::call_answered_at_once(dispatcher_, name, args);
        return reply.ok ? reply.json : "error: " + reply.json;
    }
    // A Steam folder under the private home, found through ~/.steam/steam.
    fs::path install_steam() {
        const auto tree = test_support::make_steam_tree(home_.root());
        fs::create_directories(home_.home() / ".steam");
        // This call creates the link alone and not its parent, so the .steam directory has to
        // exist by now. Removing the link later hides the installation while the folder behind it
        // stays.
        fs::create_directory_symlink(tree.steam_dir, home_.home() / ".steam/steam");
        return tree.steam_dir;
    }
    // A failed ASSERT in a helper returns from the helper only; the test is marked as failed but
    // carries on.
    void set_setting(bool on) { ASSERT_TRUE(settings::set(*db_, "steam_direct_updates", on ? "1" : "0", 1)); }
    std::optional<std::string> stored_setting() {
        // A key that was never written comes back as nullopt. value() throws if the read itself
        // failed, so a broken table cannot pass for an unset key.
        return settings::get(*db_, "steam_direct_updates").value();
    }
    // Settings stay readable but every write fails.
    void refuse_settings_writes() {
        // Both triggers are needed because a write may insert a new row or update an existing one.
        // RAISE(ABORT) fails the statement and undoes what it changed, while reads fire no
        // trigger.
        db_test::exec(
            *db_,
            "CREATE TRIGGER no_insert BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'no'); END;"
            "CREATE TRIGGER no_update BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'no'); END;");
    }

    // Members are initialised in the order they are declared and several use earlier ones:
    // endpoints_ asks fake_ for its address, deps_ takes the client, the endpoints and the reaper,
    // and dispatcher_ takes deps_ and the executor. Moving one up would use an object before it is
    // constructed.
    FakeSteamDebug fake_;
    runtime::Endpoints endpoints_ = debug_at(fake_.base());
    test_support::IoThread io_;
    runtime::HttpClient http_;
    // The runtime and the reaper of the started Steam client.
    test_support::TestObjects spares_;
    test_support::RecordLog log_;
    test_support::FakeApp app_;
    // The path does not exist, so a command that tried to start Steam here could not launch a real
    // client.
    std::string steam_program_ = "/nonexistent/steam";
    steam_cdp::Deps deps_{http_, endpoints_, spares_.reaper, steam_program_, 2s};
    runtime::Dispatcher dispatcher_{steam_cdp::commands(deps_), app_,
                                    [this](std::string_view c, std::string_view m) { log_(c, m); },
                                    io_.executor()};
    // Being last, it is destroyed first, before the objects that take part in the I/O work.
    test_support::IoThread::Running running_ = io_.start({spares_.reach(), http_});
};

// Takes the switch through a missing Steam folder, on, off and off again, then through a marker
// that cannot be removed. Where the marker step fails, the setting keeps its earlier value, so the
// stored switch does not claim a change that did not happen.
TEST_F(SteamCdpCommands, MarkerFollowsTheSwitch) {
    EXPECT_EQ(answer_at_once("steam_direct_set", R"({"enabled":true})"), "error: \"steam_not_installed\"");
    EXPECT_EQ(stored_setting(), std::nullopt);
    const fs::path steam = install_steam();
    const fs::path marker = steam / kMarker;

    EXPECT_EQ(answer_at_once("steam_direct_set", R"({"enabled":true})"), "null");
    EXPECT_TRUE(fs::is_regular_file(marker));
    EXPECT_EQ(fs::file_size(marker), 0U);
    EXPECT_EQ(stored_setting(), "1");
    EXPECT_EQ(answer_at_once("steam_direct_set", R"({"enabled":false})"), "null");
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(stored_setting(), "0");
    // Switching off twice is no error: a marker that is already gone counts as removed.
    EXPECT_EQ(answer_at_once("steam_direct_set", R"({"enabled":false})"), "null");
    EXPECT_FALSE(fs::exists(marker));

    // A marker that is a directory counts as present: enabling leaves it alone.
    fs::create_directories(marker / "inside");
    // The child directory keeps the marker from being empty, and a plain removal that does not
    // recurse fails on such a directory. The disable below relies on that.
    EXPECT_EQ(answer_at_once("steam_direct_set", R"({"enabled":true})"), "null");
    EXPECT_TRUE(fs::is_directory(marker / "inside"));
    // Disabling cannot delete it; the setting stays as it was.
    EXPECT_EQ(answer_at_once("steam_direct_set", R"({"enabled":false})"), "error: \"steam_io_error\"");
    EXPECT_EQ(stored_setting(), "1");
    // Two calls have failed by now, but only the I/O failure left a line; steam_not_installed at
    // the start was answered without being recorded.
    EXPECT_EQ(log_.lines(), (Lines{{"steam_cdp_error", "steam_cdp"}}));

    // A string is not converted to a boolean. The doubled escapes are there because the message is
    // a JSON string that itself quotes "yes".
    EXPECT_EQ(
        answer_at_once("steam_direct_set", R"({"enabled":"yes"})"),
        "error: \"invalid args `enabled` for command `steam_direct_set`: invalid type: string \\\"yes\\\", "
        "expected a boolean\"");
}

// The marker is changed before the setting is written and is not rolled back when that write
// fails. The two can therefore disagree afterwards: here the marker exists while the setting was
// never stored.
TEST_F(SteamCdpCommands, SettingWriteFailureKeepsTheMarkerChange) {
    const fs::path marker = install_steam() / kMarker;
    refuse_settings_writes();
    EXPECT_EQ(answer_at_once("steam_direct_set", R"({"enabled":true})"), "error: \"db_error\"");
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_EQ(stored_setting(), std::nullopt);
    EXPECT_EQ(log_.lines(), (Lines{{"db_error", "settings_store"}}));
}

// With the setting off, status reports connected as false without asking: the fake endpoint is up,
// yet it receives no request. The missing marker is not created either.
TEST_F(SteamCdpCommands, StatusOffTouchesNothing) {
    const fs::path marker = install_steam() / kMarker;
    const std::string off = R"({"enabled":false,"marker":false,"connected":false,"steamRunning":false})";
    EXPECT_EQ(answer("steam_direct_status"), off);
    // An unreadable setting reads as off.
    db_test::exec(*db_, "DROP TABLE settings");
    // The read now fails instead of finding no row, but the answer is the same and nothing is
    // recorded.
    EXPECT_EQ(answer("steam_direct_status"), off);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(fake_.target_requests().empty());
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SteamCdpCommands, StatusOnRepairsTheMarkerAndProbes) {
    const fs::path marker = install_steam() / kMarker;
    // Only the database is written here, so the marker is still missing when status is asked and
    // has to be put back by that call.
    set_setting(true);
    EXPECT_EQ(answer("steam_direct_status"),
              R"({"enabled":true,"marker":true,"connected":true,"steamRunning":false})");
    EXPECT_TRUE(fs::exists(marker));
    // The endpoint still answers but lists no target, so connected turns false. The marker is
    // deleted as well, to show that its repair does not depend on the connection.
    fake_.target_list(200, "[]");
    fs::remove(marker);
    EXPECT_EQ(answer("steam_direct_status"),
              R"({"enabled":true,"marker":true,"connected":false,"steamRunning":false})");
    // Two status calls made one list request each and opened no socket, so the probe ends at the
    // target list and runs no script.
    EXPECT_EQ(fake_.target_requests().size(), 2U);
    EXPECT_EQ(fake_.socket_count(), 0U);
    // Without a Steam folder the repair fails quietly.
    fs::remove(home_.home() / ".steam/steam");
    // The marker put back by the previous call still lies in the folder, but with the link gone
    // the folder is not found and the answer is false.
    EXPECT_EQ(answer("steam_direct_status"),
              R"({"enabled":true,"marker":false,"connected":false,"steamRunning":false})");
    EXPECT_TRUE(log_.lines().empty());
}

// The refusal comes before any contact with the endpoint: neither a list request nor a socket is
// seen. It is also not recorded, since a switched-off feature is an expected answer here.
TEST_F(SteamCdpCommands, ScriptCommandsNeedTheSwitch) {
    install_steam();
    for (const auto& [name, args] :
         std::vector<std::pair<std::string, std::string>>{{"steam_update_start", R"({"appIds":[1]})"},
                                                          {"steam_update_pause", R"({"appId":1})"},
                                                          {"steam_downloads_get", "{}"}}) {
        EXPECT_EQ(answer(name, args), "error: \"steam_direct_off\"") << name;
    }
    EXPECT_TRUE(fake_.target_requests().empty());
    EXPECT_EQ(fake_.socket_count(), 0U);
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SteamCdpCommands, ResumeAndPauseSendTheirBodies) {
    set_setting(true);
    fake_.frames(FakeSteamDebug::reply_with_value("true"));
    // An empty list is not short-circuited. It still sends a script, whose loop runs over [],
    // which is why three evaluations are counted below.
    EXPECT_EQ(answer("steam_update_start", R"({"appIds":[]})"), "null");
    EXPECT_EQ(answer("steam_update_start", R"({"appIds":[1,2,3]})"), "null");
    EXPECT_EQ(answer("steam_update_pause", R"({"appId":440})"), "null");
    const auto sent = fake_.evaluations();
    ASSERT_EQ(sent.size(), 3U);
    // Parsing the request undoes the JSON escaping, so the checks can be written as the plain
    // script text.
    const auto expression = [](const std::string& request) {
        return nlohmann::json::parse(request)["params"]["expression"].get<std::string>();
    };
    // Only the end of the script is compared, so the shared part in front of it can change without
    // breaking this test.
    EXPECT_TRUE(expression(sent[0]).ends_with(
        "for (const id of []) SteamClient.Downloads.ResumeAppUpdate(id, clientId); return true; })()"));
    EXPECT_TRUE(expression(sent[1]).ends_with(
        "for (const id of [1,2,3]) SteamClient.Downloads.ResumeAppUpdate(id, clientId); return true; })()"));
    EXPECT_TRUE(expression(sent[2]).ends_with(
        "SteamClient.Downloads.PauseAppUpdate(440, clientId); return true; })()"));
    // A reply without a value still counts.
    fake_.frames({{FakeFrame::Kind::text, R"({"id":1,"result":{"result":{"type":"undefined"}}})"}});
    EXPECT_EQ(answer("steam_update_pause", R"({"appId":440})"), "null");
    // The argument has to fit an unsigned 32-bit integer; -1 is refused and does not wrap to
    // 4294967295.
    EXPECT_EQ(answer("steam_update_pause", R"({"appId":-1})"),
              "error: \"invalid args `appId` for command `steam_update_pause`: invalid value: integer `-1`, "
              "expected u32\"");
    EXPECT_TRUE(log_.lines().empty());
}

// Plays each kind of failure to the three script commands, since they must agree on the code and
// on whether a line is written. Four cases make twelve calls, nine of which are recorded, one line
// each.
TEST_F(SteamCdpCommands, UmbrellaFailuresAreRecordedOnce) {
    set_setting(true);
    struct Case {
        std::vector<FakeFrame> frames;
        const char* code;
        // False for the closed connection alone: it is answered with its code but leaves no line.
        bool recorded;
    };
    // The first case is a script that ran well and returned an object with missing set, so a
    // successful evaluation can still become an error code.
    const Case cases[] = {
        {FakeSteamDebug::reply_with_value(R"({"missing":true})"), "steam_store_missing", true},
        {{{FakeFrame::Kind::text, R"({"id":1,"result":{"exceptionDetails":{"text":"x"}}})"}},
         "steam_script_error",
         true},
        {{{FakeFrame::Kind::text, "not json"}}, "steam_script_error", true},
        {{{FakeFrame::Kind::close, ""}}, "steam_not_connected", false},
    };
    for (const auto& c : cases) {
        fake_.frames(c.frames);
        for (const auto& [name, args] :
             std::vector<std::pair<std::string, std::string>>{{"steam_update_start", R"({"appIds":[7]})"},
                                                              {"steam_update_pause", R"({"appId":7})"},
                                                              {"steam_downloads_get", "{}"}}) {
            // log_ keeps its lines for the whole test, so each call is judged by how much the
            // count grew.
            const auto before = log_.lines().size();
            EXPECT_EQ(answer(name, args), std::string("error: \"") + c.code + "\"") << name;
            const auto lines = log_.lines();
            // Stopping here also protects back() below, which is undefined on an empty list.
            ASSERT_EQ(lines.size(), before + (c.recorded ? 1 : 0)) << name << " " << c.code;
            if (c.recorded) {
                EXPECT_EQ(lines.back(),
                          (std::pair<std::string, std::string>{"steam_cdp_error", "steam_cdp"}));
            }
        }
    }
    // An empty target list gives the same code as a peer that closes the socket.
    fake_.target_list(200, "[]");
    EXPECT_EQ(answer("steam_downloads_get"), "error: \"steam_not_connected\"");
}

TEST_F(SteamCdpCommands, DownloadsAreReadStrictly) {
    set_setting(true);
    // The reply differs from the answer on purpose: top, x and y are unknown fields and get
    // dropped, the item's keys come back in a fixed order, and its absent etaSeconds is filled in
    // as null. A queueIndex of -1 and a percent of 255 pass through unchanged.
    const std::string queue =
        R"({"top":1,"overview":{"appId":0,"phase":"None","paused":false,"networkBytesPerSecond":0,)"
        R"("discBytesPerSecond":0,"percent":0,"etaSeconds":null,"x":2},"items":[{"queueIndex":-1,"appId":570,)"
        R"("active":false,"paused":true,"completed":false,"downloadedBytes":3,"totalBytes":9,"percent":255,"y":[]}]})";
    fake_.frames(FakeSteamDebug::reply_with_value(queue));
    EXPECT_EQ(
        answer("steam_downloads_get"),
        R"({"overview":{"appId":0,"phase":"None","paused":false,"networkBytesPerSecond":0,)"
        R"("discBytesPerSecond":0,"percent":0,"etaSeconds":null},"items":[{"appId":570,"active":false,)"
        R"("paused":true,"completed":false,"queueIndex":-1,"downloadedBytes":3,"totalBytes":9,"percent":255,)"
        R"("etaSeconds":null}]})");
    EXPECT_TRUE(fake_.evaluations().back().find("m_DownloadItems") != std::string::npos);
    // One bad item fails the whole reply.
    std::string bad = queue;
    // The overview's appId is 0, so the search finds the item's. The 11 characters are the quoted
    // key, the colon and 570; 5.5 makes the id a non-integer.
    bad.replace(bad.find("\"appId\":570"), 11, "\"appId\":5.5");
    fake_.frames(FakeSteamDebug::reply_with_value(bad));
    EXPECT_EQ(answer("steam_downloads_get"), "error: \"steam_script_error\"");
    // The pause command accepts a reply without a value, but here null is a failure because a
    // queue object is required.
    fake_.frames(FakeSteamDebug::reply_with_value("null"));
    EXPECT_EQ(answer("steam_downloads_get"), "error: \"steam_script_error\"");
    // Two bad replies give two lines; the good read at the start gave none.
    EXPECT_EQ(log_.lines(), (Lines{{"steam_cdp_error", "steam_cdp"}, {"steam_cdp_error", "steam_cdp"}}));
}

}  // namespace
