// The real program, started as users start it, driven through its page over the DevTools protocol: the
// page comes from the embedded table, commands go through the real bridge to the dispatcher, a second
// start hands over to the first, and a termination signal ends it in order.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "program_fixture.h"
#include "runtime/http/version.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using e2e::eventually;
using e2e::kAppOrigin;
using e2e::kCallLimit;
using e2e::kIdentifier;
using e2e::kStartLimit;

// The <title> of the page as the build left it in dist/.
std::string built_title() {
    const std::string html = test_support::read_file(fs::path(LUMENHAVEN_E2E_DIST) / "index.html");
    std::smatch match;
    static const std::regex title("<title>([^<]*)</title>");
    return std::regex_search(html, match, title) ? match[1].str() : std::string();
}

class ProgramRun : public e2e::ProgramTest {};

TEST_F(ProgramRun, ServesThePageAnswersThroughTheBridgeHandsOverASecondStartAndExitsInOrder) {
    // Started by the login item: hidden until the second start below brings it forward.
    auto first = start({"--background"}, "first.log");
    ASSERT_TRUE(first->started());
    e2e::CdpClient cdp;
    const auto page = attach(cdp, *first);
    ASSERT_TRUE(page) << first->log();

    // The page is the embedded build: its document, and scripts only from the app origin.
    EXPECT_EQ(js(cdp, "location.href"), std::string(kAppOrigin) + "index.html");
    EXPECT_EQ(js(cdp, "document.title"), built_title());
    EXPECT_EQ(js(cdp, R"JS((() => {
        const scripts = [...document.scripts].map(s => s.src).filter(s => s);
        if (scripts.length === 0) return 'no scripts';
        const foreign = scripts.filter(s => !s.startsWith('lumenhaven://localhost/'));
        return foreign.length ? 'foreign: ' + foreign.join(' ') : 'ok';
      })())JS"),
              "ok");
    EXPECT_TRUE(eventually(
        [&] { return js(cdp, "String(document.getElementById('root')?.childElementCount > 0)") == "true"; },
        kCallLimit))
        << "the bundle rendered into the page";

    // Calls through the real bridge and dispatcher; member order is part of the answer.
    EXPECT_EQ(js(cdp, "window.__LUMENHAVEN_IPC__.invoke('ping').then(v => JSON.stringify(v))"),
              R"({"version":")" + std::string(runtime::kVersion) + R"(","name":"Lumenhaven"})");
    const std::string settle =
        ".then(v => 'resolved ' + JSON.stringify(v), e => 'rejected ' + JSON.stringify(e))";
    EXPECT_EQ(js(cdp, "window.__LUMENHAVEN_IPC__.invoke('Ping')" + settle),
              R"(rejected "Command Ping not found")");
    EXPECT_EQ(js(cdp, "window.__LUMENHAVEN_IPC__.invoke('plugin:fs|read_file')" + settle),
              R"(rejected "Command plugin:fs|read_file not allowed by ACL")");
    EXPECT_EQ(js(cdp, "window.__LUMENHAVEN_IPC__.invoke('plugin:app|version')" + settle),
              R"(resolved ")" + std::string(runtime::kVersion) + R"(")");

    // The lighting commands as this build answers them: the account grants no feature, so each gives its
    // closed-gate answer, and lighting_status shows the running manager's empty status.
    const std::vector<std::pair<std::string, std::string>> lighting = {
        {"'lighting_discover'",
         R"(resolved {"supported":false,"sources":[],"govee_groups":[],"govee_lan":[],"govee_key":false})"},
        {"'lighting_govee_key_set', {key: 'k'}", R"(rejected "feature_off")"},
        {"'lighting_auto_palette', {appId: 730}", "resolved null"},
        {"'lighting_wallpaper_colors'", "resolved []"},
        {"'lighting_calibration_get'", "resolved []"},
        {"'lighting_calibration_set', {corrections: [{source: 'icue', device_id: 'k', fan: 0, gain: [2, 0, "
         "0]}]}",
         R"(rejected "feature_off")"},
        {"'lighting_calibrate', {view: null}", "resolved null"},
        {"'lighting_theme_get', {appId: 730}", "resolved null"},
        {"'lighting_theme_set', {appId: 730, theme: null}", R"(rejected "feature_off")"},
        {"'lighting_preview', {theme: {effect: 'static', colors: ['#ff0000'], brightness: 100}}",
         R"(rejected "feature_off")"},
        {"'lighting_select', {appId: 730}", "resolved null"},
        {"'lighting_status'",
         R"(resolved {"active":null,"app_id":null,"theme":null,"color":null,"sources":[],"problems":[]})"},
    };
    for (const auto& [call, answer] : lighting) {
        EXPECT_EQ(js(cdp, "window.__LUMENHAVEN_IPC__.invoke(" + call + ")" + settle), answer) << call;
    }

    // The controller watch has listed this machine's controllers, and there are none (no joystick device),
    // so the page learns that no pad can be there and does not listen for pads.
    std::error_code no_input;
    const bool joystick = std::any_of(fs::directory_iterator("/sys/class/input", no_input),
                                      fs::directory_iterator(), [](const fs::directory_entry& device) {
                                          return device.path().filename().string().starts_with("js");
                                      });
    if (!joystick) {
        EXPECT_TRUE(eventually(
            [&] {
                return js(cdp, "window.__LUMENHAVEN_IPC__.invoke('gamepads_present').then(String)") ==
                       "false";
            },
            kCallLimit));
    }

    // Setup ran against the private home: the database and the log folder exist.
    const fs::path data = home_.data_home() / kIdentifier;
    EXPECT_TRUE(fs::is_regular_file(data / "lumenhaven.db"));
    EXPECT_TRUE(fs::is_directory(data / "logs"));

    EXPECT_EQ(js(cdp, "document.visibilityState"), "hidden") << "--background keeps the window hidden";
    auto second = start({}, "second.log");
    ASSERT_TRUE(second->started());
    const auto handed_over = second->wait(kStartLimit);
    ASSERT_TRUE(handed_over.has_value()) << "the second start did not end";
    EXPECT_EQ(*handed_over, 0) << second->log();
    EXPECT_TRUE(eventually([&] { return js(cdp, "document.visibilityState") == "visible"; }, kCallLimit))
        << "the second start shows the running program's window";
    EXPECT_TRUE(first->running()) << first->log();

    // A new user's first gate, painted by the real engine, kept as an artifact of the run.
    EXPECT_TRUE(e2e::first_gate_shown(cdp))
        << "the first gate is shown: " << js(cdp, "document.body.innerText");
    const std::string png = cdp.screenshot(kCallLimit);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    fs::create_directories(LUMENHAVEN_E2E_ARTIFACTS);
    test_support::write_file(fs::path(LUMENHAVEN_E2E_ARTIFACTS) / "first-gate.png", png);

    // A restart from the page runs the program again in the same process, and the new run becomes the
    // running instance instead of handing over to the dying one.
    // The run may end before the call's answer, or this evaluation's, gets out: the call is made after the
    // evaluation has returned and is not awaited.
    EXPECT_EQ(js(cdp,
                 "setTimeout(() => window.__LUMENHAVEN_IPC__.invoke('plugin:process|restart'), 200), "
                 "'scheduled'"),
              "scheduled");
    e2e::CdpClient restarted;
    ASSERT_TRUE(attach(restarted, *first, *page)) << first->log();
    EXPECT_EQ(js(restarted, "window.__LUMENHAVEN_IPC__.invoke('ping').then(v => JSON.stringify(v))"),
              R"({"version":")" + std::string(runtime::kVersion) + R"(","name":"Lumenhaven"})");
    EXPECT_TRUE(fs::exists(home_.runtime_dir() / (std::string(kIdentifier) + ".sock")));

    // SIGTERM is an orderly exit: code 0, and the window state is saved on the way out.
    const auto [ended, took] = first->quit(SIGTERM, kStartLimit);
    ASSERT_TRUE(ended.has_value()) << "SIGTERM did not end the program";
    EXPECT_EQ(*ended, 0) << first->log();
    // The lighting manager answers its Shutdown within one idle wait, far inside the exit's 5 s bound.
    EXPECT_LT(took, std::chrono::seconds(3));
    const fs::path state_file = home_.config_home() / kIdentifier / ".window-state.json";
    ASSERT_TRUE(fs::is_regular_file(state_file));
    const auto state = nlohmann::json::parse(test_support::read_file(state_file), nullptr, false);
    ASSERT_TRUE(state.is_object());
    EXPECT_TRUE(state.contains("main")) << state.dump();
    EXPECT_FALSE(fs::exists(home_.runtime_dir() / (std::string(kIdentifier) + ".sock")))
        << "the instance socket is removed at exit";
}

}  // namespace
