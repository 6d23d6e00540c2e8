// The updater plugin as the page drives it, against a loopback update server: check, download_and_install
// with progress events, a refused tampered update, and the restart through the process plugin.
#include "framework/plugins/updater.h"

#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "context/permissions.h"
#include "context/updater_key.h"
#include "framework/plugins/process.h"
#include "harness.h"
#include "lib/generate_context.h"
#include "runtime/async.h"
#include "runtime/endpoints.h"
#include "runtime/http_client.h"
#include "runtime/version.h"
#include "support/curl_global.h"
#include "support/fake_updater.h"
#include "support/temp_home.h"

using framework_test::eval;

namespace {

namespace fs = std::filesystem;

constexpr const char* kInstalled = "#!/bin/sh\necho 'lumenhaven 0.6.0'\n";

TEST(UpdaterPlugin, ThePageChecksInstallsWithProgressRefusesTamperingAndRestarts) {
    const fs::path folder =
        fs::temp_directory_path() / ("lumenhaven-updater-plugin-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path program = folder / "lumenhaven";
    std::ofstream(program, std::ios::binary) << kInstalled;

    const std::string artifact = test_support::updater_fixture("artifact.bin");
    std::string tampered = artifact;
    tampered[tampered.size() - 2] ^= 0x01;
    test_support::FakeUpdater server;
    test_support::Release release;
    release.signature_file = test_support::updater_fixture("artifact.bin.minisig");

    // Declared before the app: the app goes first, then the HTTP client, then the runtime its results use.
    runtime::Runtime rt(runtime::RuntimeOptions{.io_threads = 2});
    runtime::HttpClient http;
    auto recorded = std::make_shared<framework_test::Recorded>();
    auto builder = framework_test::test_builder(recorded);
    int released = 0;
    builder.plugin(std::make_unique<framework::plugins::Process>([&] { ++released; }));
    framework::plugins::Updater::Options options{
        {server.manifest_url(), test_support::base64_of(test_support::updater_fixture("test.pub"))},
        "0.6.0",
        "linux-x86_64",
        program};
    builder.plugin(std::make_unique<framework::plugins::Updater>(rt, http, std::move(options)));
    auto context = framework_test::test_context();
    // The program's own permission table, so this also proves what the page is granted.
    context.permissions.granted = [](std::string_view key) {
        return context::command_allowed(key, "main", true);
    };
    auto app = builder.build(std::move(context));

    const auto body = [&] {
        ASSERT_TRUE(framework_test::wait_for_page(*app));
        QWebEnginePage* page = app->window("main")->page();
        const auto invoke = [&](const char* command, const char* args = "{}") {
            return eval(page,
                        QStringLiteral("window.__LUMENHAVEN_IPC__.invoke('plugin:updater|%1', %2)")
                            .arg(QString::fromUtf8(command), QString::fromUtf8(args)),
                        20000);
        };
        ASSERT_TRUE(
            eval(page,
                 "window.__events = [], "
                 "window.__LUMENHAVEN_IPC__.listen('updater://progress', e => window.__events.push(e))"));

        // Steps out of order are refused with a text.
        auto early = invoke("install");
        ASSERT_TRUE(early);
        EXPECT_FALSE(early->ok);
        EXPECT_EQ(early->value, "No verified update to install: download it first");

        // The same version: nothing offered.
        release.version = "0.6.0";
        server.publish(release, artifact);
        auto nothing = invoke("check");
        ASSERT_TRUE(nothing && nothing->ok);
        EXPECT_TRUE(nothing->value.is_null());

        // A tampered artifact: refused after download, the program untouched.
        release.version = "0.7.0";
        server.publish(release, tampered);
        auto offer = invoke("check");
        ASSERT_TRUE(offer && offer->ok) << (offer ? offer->value.dump() : "timeout");
        EXPECT_EQ(offer->value["currentVersion"], "0.6.0");
        EXPECT_EQ(offer->value["version"], "0.7.0");
        EXPECT_EQ(offer->value["date"], "2026-12-01T10:00:00Z");
        EXPECT_EQ(offer->value["body"], "Faster library scans.");
        EXPECT_EQ(offer->value["rawJson"]["platforms"]["linux-x86_64"]["url"],
                  server.server().url("/artifacts/lumenhaven"));
        auto refused = invoke("download_and_install");
        ASSERT_TRUE(refused);
        EXPECT_FALSE(refused->ok);
        EXPECT_EQ(refused->value, "The update does not match its signature; nothing was installed");
        EXPECT_EQ(test_support::read_file(program), kInstalled);

        // The genuine artifact: Started with the length, Progress adding up, Finished, then the file.
        server.publish(release, artifact);
        ASSERT_TRUE(invoke("check")->ok);
        ASSERT_TRUE(eval(page, "window.__events = []"));
        // The page names the version it showed; another one is refused.
        auto stale = invoke("download_and_install", "{version: '0.6.5'}");
        ASSERT_TRUE(stale);
        EXPECT_FALSE(stale->ok);
        auto installed = invoke("download_and_install", "{version: '0.7.0'}");
        ASSERT_TRUE(installed);
        EXPECT_TRUE(installed->ok) << installed->value.dump();
        EXPECT_EQ(test_support::read_file(program), artifact);
        EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
        // Events are delivered through the GUI loop; the last one may trail the answer by a turn.
        std::optional<framework_test::JsResult> events;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                events = eval(page, "window.__events");
                return events && !events->value.empty() && events->value.back()["event"] == "Finished";
            },
            5000));
        const auto& list = events->value;
        ASSERT_GE(list.size(), 3U);
        EXPECT_EQ(list.front(),
                  (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", artifact.size()}}}}));
        std::size_t sum = 0;
        for (std::size_t i = 1; i + 1 < list.size(); ++i) {
            EXPECT_EQ(list[i]["event"], "Progress");
            sum += list[i]["data"]["chunkLength"].get<std::size_t>();
        }
        EXPECT_EQ(sum, artifact.size());
        EXPECT_EQ(list.back(), (nlohmann::json{{"event", "Finished"}}));

        // Installed: a second install is refused, and the page restarts into the new program.
        auto again = invoke("download_and_install");
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->ok);
        page->runJavaScript("window.__LUMENHAVEN_IPC__.invoke('plugin:process|restart')");
    };
    // The timers die with this test: the restart usually ends the loop long before the guard timer is due,
    // and a later test's loop must never run it against this test's app.
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        body();
        // Ends the loop should a failed assertion have skipped the restart.
        QTimer::singleShot(10000, &guard, [&] { app->request_exit(1); });
    });
    EXPECT_EQ(app->run({}), 0);
    EXPECT_TRUE(app->restart_requested());
    EXPECT_EQ(released, 1);
    fs::remove_all(folder);
}

TEST(UpdaterPlugin, TakesItsEndpointAndKeyFromTheProgramsContext) {
    const auto ctx = lib::generate_context({});
    const auto options =
        framework::plugins::Updater::options_for_this_program(ctx.plugins["updater"], ctx.version);
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(options->settings.endpoint, std::string(runtime::default_base(runtime::Endpoint::product_api)) +
                                              std::string(context::kUpdaterManifestPath));
    EXPECT_EQ(options->settings.pubkey, context::kUpdaterPubkey);
    EXPECT_EQ(options->current_version, runtime::kVersion);
    EXPECT_TRUE(options->platform_key.starts_with("linux-"));
    // The running executable is what an install replaces.
    EXPECT_EQ(options->target.filename(), "test_framework");

    const auto broken =
        framework::plugins::Updater::options_for_this_program(nlohmann::ordered_json::object(), "0.6.0");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), "The updater is not configured correctly: no endpoint");
}

}  // namespace
