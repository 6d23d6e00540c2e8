// The desktop-waits rows of notifications and openers: a notification server that takes its name and
// never answers, a clicked notification whose opener stays in the foreground, and the page's opener plugin
// with an opener that stays. An opener that stays is the user's: the quit leaves it running.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

#include "desktop_waits.h"
#include "support/fake_notification_server.h"
#include "support/staying_child.h"
#include "support/temp_home.h"

namespace e2e {

namespace {

using Answers = test_support::FakeNotificationServer::Answers;

// The update watch's first pass comes a minute after the start.
constexpr auto kFirstPassBound = std::chrono::seconds(90);

// The user's Steam client with one installed game whose update is pending: the update watch's first pass
// shows a notification for it.
void steam_game_with_an_update(DesktopWaits& w) {
    const auto steam_dir = w.home().home() / ".steam/steam";
    test_support::write_file(steam_dir / "steamapps/libraryfolders.vdf",
                             "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam_dir.string() +
                                 "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"570\"\t\t\"1\"\n\t\t}\n\t}\n}\n");
    test_support::write_file(steam_dir / "steamapps/appmanifest_570.acf",
                             "\"AppState\"\n{\n\t\"appid\"\t\t\"570\"\n\t\"name\"\t\t\"Dota 2\"\n"
                             "\t\"installdir\"\t\t\"dota 2 beta\"\n\t\"StateFlags\"\t\t\"6\"\n"
                             "\t\"buildid\"\t\t\"222\"\n}\n");
}

// What a row keeps from its set-up to its end: the notification server on the run's session bus, and the
// system opener replaced by a program that stays.
struct Stand {
    std::optional<test_support::FakeNotificationServer> server;
    std::optional<test_support::StandIn> opener;
    std::optional<pid_t> opener_pid;

    // The run's opener (the stand-in first on its PATH) becomes one that stays.
    void staying_opener(DesktopWaits& w) { opener.emplace(w.home().root() / "stand-ins" / "xdg-open"); }
    ::testing::AssertionResult opener_started() {
        opener_pid = opener->started(std::chrono::seconds(20));
        return opener_pid ? ::testing::AssertionSuccess()
                          : ::testing::AssertionFailure() << "no opener started";
    }
    // The opener is still running after the quit: it was handed over, not killed. It ends here.
    void opener_left_running() {
        ASSERT_TRUE(opener_pid);
        EXPECT_FALSE(test_support::reaped(*opener_pid)) << "the opener was killed";
        opener.reset();
        server.reset();
    }
};

DesktopWaitRow silent_notification_server() {
    auto stand = std::make_shared<Stand>();
    return {.name = "NotificationServerSilent",
            .prepare =
                [stand](DesktopWaits& w) {
                    stand->server.emplace(true, Answers::none, w.session_bus().address());
                    steam_game_with_an_update(w);
                },
            // The notification thread then waits on the server's capabilities, which never come.
            .provoke = [stand](DesktopWaits&) -> ::testing::AssertionResult {
                if (!stand->server->wait_for_capability_queries(1, kFirstPassBound)) {
                    return ::testing::AssertionFailure() << "no notification was asked for";
                }
                return ::testing::AssertionSuccess();
            },
            .after_quit = [stand](DesktopWaits&) { stand->server.reset(); }};
}

DesktopWaitRow clicked_notification_opener_stays() {
    auto stand = std::make_shared<Stand>();
    return {.name = "ClickedNotificationOpenerStays",
            .prepare =
                [stand](DesktopWaits& w) {
                    stand->server.emplace(false, Answers::all, w.session_bus().address());
                    stand->staying_opener(w);
                    steam_game_with_an_update(w);
                },
            .provoke = [stand](DesktopWaits&) -> ::testing::AssertionResult {
                if (!stand->server->wait_for_calls(1, kFirstPassBound)) {
                    return ::testing::AssertionFailure() << "no notification was shown";
                }
                stand->server->emit_action(stand->server->calls().at(0).id, "default");
                return stand->opener_started();
            },
            .after_quit = [stand](DesktopWaits&) { stand->opener_left_running(); }};
}

DesktopWaitRow opener_plugin_opener_stays() {
    auto stand = std::make_shared<Stand>();
    return {.name = "OpenerPluginOpenerStays",
            .prepare = [stand](DesktopWaits& w) { stand->staying_opener(w); },
            // The page's call is answered only when the opener ends, so it is sent without waiting.
            .provoke = [stand](DesktopWaits& w) -> ::testing::AssertionResult {
                const auto sent = w.cdp().evaluate(
                    "window.__LUMENHAVEN_IPC__.invoke('plugin:opener|open_url', {url: "
                    "'https://example.invalid/'}).catch(() => {}), 'sent'",
                    std::chrono::seconds(10));
                if (!sent.ok) {
                    return ::testing::AssertionFailure() << "open_url: " << sent.value.dump();
                }
                return stand->opener_started();
            },
            .after_quit = [stand](DesktopWaits&) { stand->opener_left_running(); }};
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Notifier, DesktopWaits,
                         ::testing::Values(silent_notification_server(), clicked_notification_opener_stays(),
                                           opener_plugin_opener_stays()),
                         row_name);

}  // namespace e2e
