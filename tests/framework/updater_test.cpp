// The updater plugin as the page drives it, against a loopback update server: check, download_and_install
// with progress events, a refused tampered update, and the restart through the process plugin.
#include "framework/plugins/updater.h"

#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "context/permissions.h"
#include "context/updater_key.h"
#include "framework/plugins/process.h"
#include "harness.h"
#include "lib/generate_context.h"
#include "runtime/async/async.h"
#include "runtime/async/component.h"
#include "runtime/async/task_group.h"
#include "runtime/http/endpoints.h"
#include "runtime/http/http_client.h"
#include "runtime/http/version.h"
#include "support/curl_global.h"
#include "support/fake_updater.h"
#include "support/temp_home.h"

using framework_test::eval;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

constexpr const char* kInstalled = "#!/bin/sh\necho 'lumenhaven 0.6.0'\n";

// A program file for an install to replace, a loopback update server offering the fixture's artifact, and an
// app with the updater and process plugins under the program's own permission table, so that the tests also
// prove what the page is granted.
class UpdaterPage : public ::testing::Test {
  protected:
    UpdaterPage() {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        std::ofstream(program_, std::ios::binary) << kInstalled;
        tampered_[tampered_.size() - 2] ^= 0x01;
        release_.signature_file = test_support::updater_fixture("artifact.bin.minisig");

        auto builder = framework_test::test_builder(recorded_);
        builder.plugin(std::make_unique<framework::plugins::Process>([this] { ++released_; }));
        framework::plugins::Updater::Options options{
            {server_.manifest_url(), test_support::base64_of(test_support::updater_fixture("test.pub"))},
            "0.6.0",
            "linux-x86_64",
            program_};
        builder.plugin(std::make_unique<framework::plugins::Updater>(rt_, http_, tasks_, std::move(options)));
        auto context = framework_test::test_context();
        context.permissions.granted = [](std::string_view key) {
            return context::command_allowed(key, "main", true);
        };
        app_ = builder.build(std::move(context));
    }
    ~UpdaterPage() override {
        // No step runs on while the app, the group and the client that it uses go; the client's thread, which
        // completes onto the runtime's context, ends before that context shuts down.
        rt_.stop();
        rt_.join();
        http_.stop();
        rt_.shutdown();
        app_.reset();
        fs::remove_all(folder_);
    }
    UpdaterPage(const UpdaterPage&) = delete;
    UpdaterPage& operator=(const UpdaterPage&) = delete;

    // Runs `body` in the app's loop once the page listens for progress events (in window.__events); the
    // loop ends after it. Gives the exit code.
    int run(const std::function<void()>& body) {
        return framework_test::run_with(*app_, [&](framework::App& running) {
            ASSERT_TRUE(framework_test::wait_for_page(running));
            page_ = running.window("main")->page();
            ASSERT_TRUE(
                eval(page_,
                     "window.__events = [], "
                     "window.__LUMENHAVEN_IPC__.listen('updater://progress', e => window.__events.push(e))"));
            body();
        });
    }

    std::optional<framework_test::JsResult> invoke(const char* command, const char* args = "{}") {
        return eval(page_,
                    QStringLiteral("window.__LUMENHAVEN_IPC__.invoke('plugin:updater|%1', %2)")
                        .arg(QString::fromUtf8(command), QString::fromUtf8(args)),
                    20000);
    }

    // Publishes the genuine 0.7.0 and installs it as the page does: check, then download_and_install.
    void install_genuine() {
        release_.version = "0.7.0";
        server_.publish(release_, artifact_);
        ASSERT_TRUE(invoke("check")->ok);
        auto installed = invoke("download_and_install", "{version: '0.7.0'}");
        ASSERT_TRUE(installed);
        ASSERT_TRUE(installed->ok) << installed->value.dump();
    }

    const fs::path folder_ =
        fs::temp_directory_path() / ("lumenhaven-updater-plugin-" + std::to_string(::getpid()));
    const fs::path program_ = folder_ / "lumenhaven";
    const std::string artifact_ = test_support::updater_fixture("artifact.bin");
    std::string tampered_ = artifact_;
    test_support::FakeUpdater server_;
    test_support::Release release_;
    // Declared before the app: the runtime and the client are stopped first (see the destructor), then the
    // app goes, the steps' group, the HTTP client, and the runtime its results use last.
    runtime::Runtime rt_{runtime::RuntimeOptions{.io_threads = 2}};
    runtime::HttpClient http_;
    // The steps' group, as the program's component list holds it.
    runtime::ComponentList components_;
    runtime::TaskGroup& tasks_ = components_.add(std::make_unique<runtime::TaskGroup>(rt_, "updater"));
    std::shared_ptr<framework_test::Recorded> recorded_ = std::make_shared<framework_test::Recorded>();
    int released_ = 0;
    std::unique_ptr<framework::App> app_;
    QWebEnginePage* page_ = nullptr;
};

TEST_F(UpdaterPage, AnInstallBeforeADownloadIsRefused) {
    run([&] {
        auto early = invoke("install");
        ASSERT_TRUE(early);
        EXPECT_FALSE(early->ok);
        EXPECT_EQ(early->value, "No verified update to install: download it first");
    });
}

TEST_F(UpdaterPage, TheSameVersionOffersNothing) {
    run([&] {
        release_.version = "0.6.0";
        server_.publish(release_, artifact_);
        auto nothing = invoke("check");
        ASSERT_TRUE(nothing && nothing->ok);
        EXPECT_TRUE(nothing->value.is_null());
    });
}

TEST_F(UpdaterPage, ATamperedArtifactIsRefusedAfterItsDownloadAndTheProgramStaysUntouched) {
    run([&] {
        release_.version = "0.7.0";
        server_.publish(release_, tampered_);
        auto offer = invoke("check");
        ASSERT_TRUE(offer && offer->ok) << (offer ? offer->value.dump() : "timeout");
        EXPECT_EQ(offer->value["currentVersion"], "0.6.0");
        EXPECT_EQ(offer->value["version"], "0.7.0");
        EXPECT_EQ(offer->value["date"], "2026-12-01T10:00:00Z");
        EXPECT_EQ(offer->value["body"], "Faster library scans.");
        EXPECT_EQ(offer->value["rawJson"]["platforms"]["linux-x86_64"]["url"],
                  server_.server().url("/artifacts/lumenhaven"));
        auto refused = invoke("download_and_install");
        ASSERT_TRUE(refused);
        EXPECT_FALSE(refused->ok);
        EXPECT_EQ(refused->value, "The update does not match its signature; nothing was installed");
        EXPECT_EQ(test_support::read_file(program_), kInstalled);
    });
}

// The genuine artifact: Started with the length, Progress adding up, Finished, then the file.
TEST_F(UpdaterPage, TheGenuineArtifactInstallsWithProgressForTheVersionThePageShowed) {
    run([&] {
        release_.version = "0.7.0";
        server_.publish(release_, artifact_);
        ASSERT_TRUE(invoke("check")->ok);
        // The page names the version it showed; another one is refused.
        auto stale = invoke("download_and_install", "{version: '0.6.5'}");
        ASSERT_TRUE(stale);
        EXPECT_FALSE(stale->ok);
        auto installed = invoke("download_and_install", "{version: '0.7.0'}");
        ASSERT_TRUE(installed);
        EXPECT_TRUE(installed->ok) << installed->value.dump();
        EXPECT_EQ(test_support::read_file(program_), artifact_);
        EXPECT_NE(fs::status(program_).permissions() & fs::perms::owner_exec, fs::perms::none);
        // Events are delivered through the GUI loop; the last one may trail the answer by a turn.
        std::optional<framework_test::JsResult> events;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                events = eval(page_, "window.__events");
                return events && !events->value.empty() && events->value.back()["event"] == "Finished";
            },
            5000));
        const auto& list = events->value;
        ASSERT_GE(list.size(), 3U);
        EXPECT_EQ(list.front(),
                  (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", artifact_.size()}}}}));
        std::size_t sum = 0;
        for (std::size_t i = 1; i + 1 < list.size(); ++i) {
            EXPECT_EQ(list[i]["event"], "Progress");
            sum += list[i]["data"]["chunkLength"].get<std::size_t>();
        }
        EXPECT_EQ(sum, artifact_.size());
        EXPECT_EQ(list.back(), (nlohmann::json{{"event", "Finished"}}));
    });
}

// Installed: a second install is refused, and the page restarts into the new program.
TEST_F(UpdaterPage, AfterTheInstallASecondIsRefusedAndThePageRestarts) {
    const int code = run([&] {
        install_genuine();
        auto again = invoke("download_and_install");
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->ok);
        page_->runJavaScript("window.__LUMENHAVEN_IPC__.invoke('plugin:process|restart')");
        ASSERT_TRUE(QTest::qWaitFor([&] { return app_->restart_requested(); }, 10000));
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(app_->restart_requested());
    EXPECT_EQ(released_, 1);
}

// A step that the stopped group refuses (the exit has begun) is still answered, in whichever state the
// session is.
struct RefusedStep {
    const char* name;
    std::vector<const char*> before;
    friend void PrintTo(const RefusedStep& step, std::ostream* out) { *out << step.name; }
};

class UpdaterRefusedStep : public UpdaterPage, public testing::WithParamInterface<RefusedStep> {};

TEST_P(UpdaterRefusedStep, IsAnsweredWithInternalError) {
    run([&] {
        release_.version = "0.7.0";
        server_.publish(release_, artifact_);
        for (const char* step : GetParam().before) {
            auto done = invoke(step);
            ASSERT_TRUE(done && done->ok) << step;
        }
        tasks_.stop();
        auto refused = invoke(GetParam().name);
        ASSERT_TRUE(refused) << "never answered";
        EXPECT_FALSE(refused->ok);
        EXPECT_EQ(refused->value, "internal_error");
    });
}

INSTANTIATE_TEST_SUITE_P(Steps, UpdaterRefusedStep,
                         testing::Values(RefusedStep{"check", {}}, RefusedStep{"download", {"check"}},
                                         RefusedStep{"install", {"check", "download"}}),
                         [](const testing::TestParamInfo<RefusedStep>& step) {
                             return std::string(step.param.name);
                         });

// The exit stops the steps' group and waits for the step in flight, which here ends only when its reply
// comes; nothing of the updater runs once the exit is done.
TEST_F(UpdaterPage, TheExitWaitsForTheStepInFlight) {
    release_.version = "0.7.0";
    server_.publish(release_, artifact_);
    server_.server().hold();
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        ASSERT_TRUE(framework_test::wait_for_page(*app_));
        app_->window("main")->page()->runJavaScript(
            "window.__LUMENHAVEN_IPC__.invoke('plugin:updater|check')");
        EXPECT_TRUE(QTest::qWaitFor([&] { return server_.server().request_count() == 1; }, 10000));
        EXPECT_EQ(tasks_.running(), 1U);
        app_->request_exit(0);
    });
    runtime::LeftRunning left_running{{"not stopped"}, {}};
    const int code = app_->run([&](framework::App&, framework::RunEvent) {
        std::thread reply_later([this] {
            std::this_thread::sleep_for(300ms);
            server_.server().release();
        });
        left_running = components_.stop(10s);
        reply_later.join();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(left_running.empty());
    EXPECT_EQ(tasks_.running(), 0U);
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
