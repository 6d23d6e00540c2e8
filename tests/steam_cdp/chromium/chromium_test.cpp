// The link against a real DevTools endpoint: Debian chromium showing a page titled "SharedJSContext" that
// holds a small stand-in of the Steam client's bundle. The real target list, handshake and
// Runtime.evaluate carry the commands' scripts.
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "private_network.h"
#include "runtime/command/dispatcher.h"
#include "runtime/http/endpoints.h"
#include "runtime/http/http_client.h"
#include "settings/store.h"
#include "steam_cdp/commands.h"
#include "support/curl_global.h"
#include "support/db_fixture.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/headless_chromium.h"
#include "support/io_thread.h"
#include "support/run_awaitable.h"
#include "support/test_objects.h"

namespace {

namespace fs = std::filesystem;

// Starts a headless chromium on a local page and drives the download commands through a dispatcher
// into it, so the scripts run in a real JavaScript engine. SetUp turns the setting on, starts the
// browser, points the debugging URL at its port and polls until the page is listed; the dispatcher
// is built after that. The test sends commands through answer() and reads the page back through
// client_calls(), which uses the link directly and so does not depend on the commands being
// tested.
class ChromiumEndpoint : public test_support::DbFixture {
  protected:
    void SetUp() override {
        // The skip returns from SetUp at once and the test body does not run, so the pointers
        // filled below stay null in that case.
        if (!e2e::network_is_private()) {
            GTEST_SKIP() << e2e::kPrivateNetworkNeeded;
        }
        DbFixture::SetUp();
        app_.states().manage(db_);
        // Without this setting the script commands are refused with steam_direct_off before they
        // contact the endpoint.
        ASSERT_TRUE(settings::set(*db_, "steam_direct_updates", "1", 1));
        chromium_ = std::make_unique<test_support::HeadlessChromium>(fs::path(STEAM_CDP_CHROMIUM_PAGE),
                                                                     home_.root() / "chromium-profile");
        ASSERT_NE(chromium_->port(), 0) << "chromium did not open its DevTools endpoint";
        const std::string base = chromium_->base();
        endpoints_ = std::make_unique<runtime::Endpoints>(
            runtime::Endpoints::from([base](const std::string& name) -> std::optional<std::string> {
                return name == "LUMENHAVEN_STEAM_DEBUG_URL" ? base : "http://127.0.0.1:9";
            }));
        // Deps waits for the endpoints, which in turn need the port that is known only once
        // chromium runs. endpoints_ is declared earlier than deps_, so it is also destroyed later.
        deps_ = std::make_unique<steam_cdp::Deps>(steam_cdp::Deps{http_, *endpoints_, spares_.reaper});
        // The endpoint opens before the page has loaded; wait until the list names the shared context.
        const auto link = steam_cdp::link(*deps_);
        bool listed = false;
        // At most 300 tries with a 200 ms pause, so about 60 seconds of sleeping plus the time the
        // requests themselves take.
        for (int i = 0; i < 300 && !listed; ++i) {
            listed = test_support::run_awaitable(steam_cdp::find_target(link)).has_value();
            if (!listed) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        }
        ASSERT_TRUE(listed) << "chromium never listed the page";
        dispatcher_ = std::make_unique<runtime::Dispatcher>(
            steam_cdp::commands(*deps_), app_, [this](std::string_view c, std::string_view m) { log_(c, m); },
            io_.executor());
    }

    std::string answer(const std::string& name, const std::string& args = "{}") {
        const auto reply = test_support::call_and_wait(*dispatcher_, name, args);
        // The failure text is itself JSON and keeps its quotes, as in error:
        // "steam_not_connected".
        return reply.ok ? reply.json : "error: " + reply.json;
    }
    // What the page's stand-in of the client recorded.
    std::string client_calls() {
        const auto link = steam_cdp::link(*deps_);
        const auto value =
            test_support::run_awaitable(steam_cdp::evaluate(link, "JSON.stringify(window.calls)"));
        // JSON.stringify gives undefined when window.calls does not exist; that arrives as a null
        // value, fails the is_string check and ends as "evaluation failed".
        return value && value->is_string() ? value->get<std::string>() : "evaluation failed";
    }

    std::unique_ptr<test_support::HeadlessChromium> chromium_;
    std::unique_ptr<runtime::Endpoints> endpoints_;
    test_support::IoThread io_;
    runtime::HttpClient http_;
    test_support::TestObjects spares_;
    test_support::RecordLog log_;
    test_support::FakeApp app_;
    std::unique_ptr<steam_cdp::Deps> deps_;
    std::unique_ptr<runtime::Dispatcher> dispatcher_;
    // Declared last, so it is destroyed first, while the dispatcher, the HTTP client and the other
    // members still exist.
    test_support::IoThread::Running running_ = io_.start({spares_.reach(), http_});
};

TEST_F(ChromiumEndpoint, DownloadsPauseAndResumeReachThePage) {
    // The fixture sets up no Steam folder, so the marker is false even though the page is
    // reachable and connected is true.
    EXPECT_EQ(answer("steam_direct_status"),
              R"({"enabled":true,"marker":false,"connected":true,"steamRunning":false})");
    EXPECT_EQ(
        answer("steam_downloads_get"),
        R"({"overview":{"appId":440,"phase":"Downloading","paused":false,"networkBytesPerSecond":1048576,)"
        R"("discBytesPerSecond":524288,"percent":25,"etaSeconds":300},"items":[{"appId":440,"active":true,)"
        R"("paused":false,"completed":false,"queueIndex":0,"downloadedBytes":512,"totalBytes":3072,)"
        R"("percent":50,"etaSeconds":61},{"appId":570,"active":false,"paused":true,"completed":false,)"
        R"("queueIndex":1,"downloadedBytes":0,"totalBytes":0,"percent":0,"etaSeconds":null}]})");
    EXPECT_EQ(answer("steam_update_pause", R"({"appId":440})"), "null");
    EXPECT_EQ(answer("steam_update_start", R"({"appIds":[570,10]})"), "null");
    // Each entry holds the call, the app id and the client id the script passed. One start command
    // with [570,10] becomes two resume calls, in the order of the list.
    EXPECT_EQ(client_calls(), R"([["pause",440,"12345"],["resume",570,"12345"],["resume",10,"12345"]])");
    EXPECT_TRUE(log_.lines().empty());

    // The real endpoint's exception report and its value for a script without one.
    const auto link = steam_cdp::link(*deps_);
    const auto thrown =
        test_support::run_awaitable(steam_cdp::evaluate(link, "(() => { throw new Error('x'); })()"));
    // This has to stop the test on a value, because reading error() from an expected that holds a
    // value is undefined behaviour.
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error().kind, steam_cdp::SteamCdpError::Kind::ScriptError);
    // A script that yields undefined succeeds with null, which keeps it apart from one that threw.
    const auto undefined_value = test_support::run_awaitable(steam_cdp::evaluate(link, "undefined"));
    ASSERT_TRUE(undefined_value);
    EXPECT_TRUE(undefined_value->is_null());
}

}  // namespace
