// The shell's commands through the real table and dispatcher, with the environment and the opener
// replaced.
#include <gtest/gtest.h>

#include "desktop/shell.h"
#include "platform/opener.h"
#include "runtime/command/system_open.h"
#include "support/command_table_fixture.h"
#include "support/fake_opener.h"

namespace {

using test_support::FakeOpener;

// Calls the shell's commands by name with JSON arguments, then checks the reply and what reached
// the fakes: links in the opener, tooltips in the app, records in the log. Two environment
// variables steer the result, so the constructor clears them and the table-driven tests set them
// again before a call. The `GameMode` tests at the end skip the dispatcher and call the link
// functions in `runtime` directly.
class ShellCommands : public commands_test::CommandTable {
  protected:
    ShellCommands() {
        // The tests may themselves be run inside a gamescope or Steam session. Clearing both
        // variables makes a test that sets nothing start outside game mode.
        home_.set_env("XDG_CURRENT_DESKTOP", std::nullopt);
        home_.set_env("SteamTenfoot", std::nullopt);
    }

    // For `session_get` and `tray_playing_set`, whose reply is expected at once, with no wait.
    test_support::CallProbe::Reply call(const std::string& name, const std::string& args) {
        return answered_at_once(name, args);
    }
    // For `open_external`, whose reply is waited for.
    test_support::CallProbe::Reply call_and_wait(const std::string& name, const std::string& args) {
        return answered(name, args);
    }

    // A reference, not a copy: setting `fail` or clearing `opened` here acts on the fixture's own
    // opener object.
    FakeOpener& opener_ = objects_.opener;
};

// The variables change between calls within one test, so a value kept from the first call would
// fail the later cases.
TEST_F(ShellCommands, SessionGetReadsTheEnvironmentOnEveryCall) {
    struct Case {
        std::optional<std::string> desktop, tenfoot;
        bool game_mode, big_picture;
    };
    // Game mode needs the whole desktop value to be "gamescope" in any letter case, so "gamescope
    // " and "gamescope:KDE" do not count. Big picture is on in game mode or when `SteamTenfoot` is
    // exactly "1": "GameScope" with "0" gives true for both, "KDE" with "1" gives only big
    // picture, and "true" or " 1" alone gives neither.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, false, false},
        {"gamescope", std::nullopt, true, true},
        {"GameScope", "0", true, true},
        {"GAMESCOPE", "true", true, true},
        {"gamescope ", std::nullopt, false, false},
        {"gamescop", "1", false, true},
        {"KDE", "1", false, true},
        {"", " 1", false, false},
        {std::nullopt, "true", false, false},
        {std::nullopt, "1 ", false, false},
        {"gamescope:KDE", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        home_.set_env("XDG_CURRENT_DESKTOP", c.desktop);
        home_.set_env("SteamTenfoot", c.tenfoot);
        // The replies are compared as text, so key order matters. `ordered_json` keeps the order
        // of insertion, while plain `json` would sort the keys and put `big_picture` first.
        nlohmann::ordered_json expected;
        expected["os"] = "linux";
        expected["game_mode"] = c.game_mode;
        expected["big_picture"] = c.big_picture;
        const auto reply = call("session_get", "{}");
        EXPECT_TRUE(reply.ok);
        EXPECT_EQ(reply.json, expected.dump())
            << c.desktop.value_or("<unset>") << " / " << c.tenfoot.value_or("<unset>");
    }
}

TEST_F(ShellCommands, OpenExternalOpensOnlyHttpsLinks) {
    struct Case {
        std::string url;
        std::optional<std::string> desktop;
        std::string answer;                 // JSON text of the reply
        std::optional<std::string> opened;  // what reached the opener
    };
    const std::vector<Case> cases = {
        {"https://steamcommunity.com/dev/apikey", std::nullopt, "null",
         "https://steamcommunity.com/dev/apikey"},
        {"https://", std::nullopt, "null", "https://"},
        {"https://x.test/?a=1", "GameScope", "null", "steam://openurl_external/https://x.test/?a=1"},
        {"http://x.test", std::nullopt, "\"open_external_bad_url\"", std::nullopt},
        {"HTTPS://x.test", std::nullopt, "\"open_external_bad_url\"", std::nullopt},
        {"https:/", std::nullopt, "\"open_external_bad_url\"", std::nullopt},
        {" https://x.test", std::nullopt, "\"open_external_bad_url\"", std::nullopt},
        {"steam://run/440", "gamescope", "\"open_external_bad_url\"", std::nullopt},
        {"", std::nullopt, "\"open_external_bad_url\"", std::nullopt},
    };
    for (const auto& c : cases) {
        home_.set_env("XDG_CURRENT_DESKTOP", c.desktop);
        // The fake keeps its links from call to call, so each case starts with an empty list.
        opener_.opened.clear();
        const auto reply = call_and_wait("open_external", nlohmann::json{{"url", c.url}}.dump());
        EXPECT_EQ(reply.json, c.answer) << c.url;
        EXPECT_EQ(reply.ok, c.answer == "null") << c.url;
        // Comparing the whole list also shows that an accepted link was opened just once and a
        // refused one not at all.
        EXPECT_EQ(opener_.opened, c.opened ? std::vector{*c.opened} : std::vector<std::string>{}) << c.url;
    }
    EXPECT_TRUE(log_.lines().empty()) << "bad links are refused without a record";
}

TEST_F(ShellCommands, OpenExternalRecordsAnOpenerFailure) {
    opener_.fail = true;
    const auto reply = call_and_wait("open_external", R"({"url":"https://x.test"})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, "\"open_external_error\"");
    // Each record is a pair of the error code and the module text it is filed under.
    EXPECT_EQ(log_.lines(),
              (std::vector<std::pair<std::string, std::string>>{{"open_external_error", "commands"}}));

    // A missing `url` is refused while the arguments are read. The opener is still set to fail,
    // yet the reply names the missing key and the log below stays at one record.
    const auto missing = call_and_wait("open_external", "{}");
    EXPECT_EQ(missing.json, nlohmann::json("invalid args `url` for command `open_external`: command "
                                           "open_external missing required key url")
                                .dump());
    EXPECT_EQ(log_.lines().size(), 1U);
}

TEST_F(ShellCommands, TrayPlayingSetTrimsUnicodeWhiteSpace) {
    struct Case {
        std::string args, tooltip;
    };
    // White space goes from both ends only, so the double spaces inside "Team  Fortress" stay. A
    // name that is empty after trimming, null or absent gives the bare program name, and so do
    // arguments that are an array. Markup passes through unchanged.
    const std::vector<Case> cases = {
        {R"({"name":"Half-Life 2"})", "Lumenhaven: playing Half-Life 2"},
        {"{\"name\":\"\\u00a0 Portal\\u3000\\u2003\\n\"}", "Lumenhaven: playing Portal"},
        {R"({"name":"  Team  Fortress  "})", "Lumenhaven: playing Team  Fortress"},
        {"{\"name\":\" \\u00a0\\u2000\\u200a \"}", "Lumenhaven"},
        {R"({"name":""})", "Lumenhaven"},
        {R"({"name":null})", "Lumenhaven"},
        {"{}", "Lumenhaven"},
        {"[]", "Lumenhaven"},
        // U+200B is no white space: the name is kept.
        {"{\"name\":\"\\u200b\"}", "Lumenhaven: playing \xE2\x80\x8B"},
        {R"({"name":"<b>Doom</b>"})", "Lumenhaven: playing <b>Doom</b>"},
    };
    for (const auto& c : cases) {
        const auto reply = call("tray_playing_set", c.args);
        EXPECT_TRUE(reply.ok) << c.args;
        EXPECT_EQ(reply.json, "null");
        // Stops the test before `back()` is called on an empty vector, which would be undefined
        // behaviour.
        ASSERT_FALSE(app_.tooltips.empty());
        EXPECT_EQ(app_.tooltips.back(), c.tooltip) << c.args;
    }
    // Counted before the bad call. A number is refused as a name, unlike null, which counts as no
    // name.
    const auto size = app_.tooltips.size();
    const auto wrong = call("tray_playing_set", R"({"name":42})");
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(app_.tooltips.size(), size) << "a refused name leaves the tooltip alone";
}

TEST(GameMode, RewritesOnlyHttpLinksInGameMode) {
    struct Case {
        std::string link;
        bool game_mode;
        std::string target;
    };
    const std::vector<Case> cases = {
        {"https://a.test/x", true, "steam://openurl_external/https://a.test/x"},
        {"http://a.test", true, "steam://openurl_external/http://a.test"},
        {"https://a.test/x", false, "https://a.test/x"},
        {"HTTPS://a.test", true, "HTTPS://a.test"},
        {"steam://joinfriendsgame/76561197960287930", true, "steam://joinfriendsgame/76561197960287930"},
        {"steam://openurl_external/https://a.test", true, "steam://openurl_external/https://a.test"},
        {"httpx://a.test", true, "httpx://a.test"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runtime::game_mode_target(c.link, c.game_mode), c.target) << c.link;
    }
}

// This test is outside the fixture, so it needs its own `TempHome` to switch game mode on for
// `open_url`.
TEST(GameMode, OpenUrlGivesTheOpenersError) {
    test_support::TempHome home;
    home.set_env("XDG_CURRENT_DESKTOP", "gamescope");
    FakeOpener opener;
    EXPECT_TRUE(runtime::open_url(opener, "https://a.test").has_value());
    opener.fail = true;
    const auto failed = runtime::open_url(opener, "steam://open/downloads");
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, "opener exited with status 4");
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"steam://openurl_external/https://a.test",
                                                       "steam://open/downloads"}));
}

}  // namespace
