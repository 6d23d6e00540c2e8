// The program's composition root inside a real event loop: the page's calls reach the command table
// through the dispatcher, setup builds the tray and keeps a "--background" start hidden, a later start
// brings the window forward, closing the window follows the stored update_notifications setting, and the
// exit waits for no opener that stays.
#include "lib/qt/shell.h"

#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <iostream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "framework/plugins/single_instance.h"
#include "harness.h"
#include "lib/generate_context.h"
#include "runtime/http/version.h"
#include "support/staying_child.h"
#include "support/temp_home.h"

namespace {

using framework_test::eval;

constexpr std::string_view kIdentifier = "org.example.testapp";

lib::qt::ShellOptions options_for(const test_support::TempHome& home, std::vector<std::string> args) {
    ::mkdir(home.runtime_dir().c_str(), 0700);
    lib::qt::ShellOptions options;
    options.identifier = std::string(kIdentifier);
    options.args = std::move(args);
    options.instance_dir = home.runtime_dir();
    options.window_state_file = home.config_home() / kIdentifier / ".window-state.json";
    options.executable = "/usr/bin/testapp";
    return options;
}

// Builds the app from the shell's configuration with a fake tray that `tray` points to once made.
std::unique_ptr<framework::App> build(lib::qt::Shell& shell, framework_test::FakeTray*& tray) {
    auto builder = framework::Builder::create();
    EXPECT_TRUE(builder.has_value());
    EXPECT_TRUE(shell.configure(*builder, lib::generate_context({}).plugins["updater"]));
    builder->tray_factory([&tray](framework::TrayOptions options)
                              -> std::expected<std::unique_ptr<framework::Tray>, std::string> {
        auto made = std::make_unique<framework_test::FakeTray>(std::move(options));
        tray = made.get();
        return made;
    });
    return builder->build(framework_test::test_context());
}

framework_test::JsResult call(framework::App& app, const std::string& expression) {
    auto result = eval(app.window("main")->page(), QString::fromStdString(expression));
    EXPECT_TRUE(result.has_value()) << expression;
    return result.value_or(framework_test::JsResult{false, "no answer"});
}

TEST(Shell, CommandsTrayLaterStartsAndTheCloseRuleRunThroughTheRealWiring) {
    test_support::TempHome home;
    lib::qt::Shell shell(options_for(home, {"testapp", "--background"}));
    framework_test::FakeTray* tray = nullptr;
    auto app = build(shell, tray);
    bool body_done = false;
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        ASSERT_TRUE(framework_test::wait_for_page(*app));
        framework::Window* window = app->window("main");
        EXPECT_FALSE(window->isVisible()) << "--background keeps the window hidden";
        ASSERT_NE(tray, nullptr) << "setup builds the tray";
        EXPECT_EQ(tray->tooltip(), "Lumenhaven");
        ASSERT_EQ(tray->options.menu.size(), 2u);
        EXPECT_EQ(tray->options.menu[0].id, "open");
        EXPECT_EQ(tray->options.menu[1].id, "quit");

        const auto ping = call(*app, "window.__LUMENHAVEN_IPC__.invoke('ping')");
        EXPECT_TRUE(ping.ok);
        EXPECT_EQ(ping.value, (nlohmann::json{{"version", runtime::kVersion}, {"name", "Lumenhaven"}}));
        const auto unknown = call(*app, "window.__LUMENHAVEN_IPC__.invoke('Ping')");
        EXPECT_FALSE(unknown.ok);
        EXPECT_EQ(unknown.value, "Command Ping not found");
        const auto bad_args = call(*app, "window.__LUMENHAVEN_IPC__.invoke('settings_set', {key: 'x'})");
        EXPECT_FALSE(bad_args.ok);
        EXPECT_EQ(bad_args.value,
                  "invalid args `value` for command `settings_set`: command settings_set missing required "
                  "key value");

        // The tooltip command reaches the tray through the application handle.
        EXPECT_TRUE(call(*app,
                         "window.__LUMENHAVEN_IPC__.invoke('tray_playing_set', {name: '\\u00a0Portal "
                         "<b>2</b>\\u3000'})")
                        .ok);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return tray->tooltip() == "Lumenhaven: playing Portal <b>2</b>"; }, 5000))
            << tray->tooltip();

        // A later start hands over and the hidden window comes forward.
        framework::plugins::SingleInstance later(home.runtime_dir(), std::string(kIdentifier), {});
        EXPECT_EQ(later.claim({"testapp", "--background"}, "/"),
                  framework::plugins::SingleInstance::Claim::handed_over);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 10000));

        // update_notifications missing (on): closing hides the window and the program goes on.
        window->close();
        ASSERT_TRUE(framework_test::run_posted(*app));
        ASSERT_EQ(app->window("main"), window);
        EXPECT_FALSE(window->isVisible());
        tray->options.on_menu("open");
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 10000)) << "the tray's Open";

        // Stored "0" through the page: closing now ends the program with code 0.
        EXPECT_TRUE(call(*app,
                         "window.__LUMENHAVEN_IPC__.invoke('settings_set', "
                         "{key: 'update_notifications', value: '0'})")
                        .ok);
        body_done = true;
        window->close();
    });
    const int code = shell.run(*app);
    EXPECT_TRUE(body_done);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(app->window("main"), nullptr) << "the window went with the close";
}

TEST(Shell, TrayQuitEndsTheProgramWithCodeZeroAndSavesTheWindowState) {
    test_support::TempHome home;
    auto options = options_for(home, {"testapp"});
    const auto state_file = options.window_state_file;
    lib::qt::Shell shell(std::move(options));
    framework_test::FakeTray* tray = nullptr;
    auto app = build(shell, tray);
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return app->window("main")->isVisible(); }, 10000))
            << "a start without --background shows the window";
        ASSERT_NE(tray, nullptr);
        tray->options.on_menu("quit");
    });
    EXPECT_EQ(shell.run(*app), 0);
    ASSERT_TRUE(std::filesystem::is_regular_file(state_file));
    const auto saved = nlohmann::json::parse(test_support::read_file(state_file), nullptr, false);
    ASSERT_TRUE(saved.contains("main")) << saved.dump();
    EXPECT_EQ(saved["main"]["width"], 800);
}

// The page opens a link and the system opener stays (it runs the browser in the foreground): the exit is
// as quick as without it, the opener goes on, and no open is still running once the shell's run returns.
TEST(Shell, AnOpenerThatStaysHoldsNeitherTheExitNorAnyJobPastIt) {
    test_support::TempHome home;
    const auto bin = home.root() / "bin";
    std::filesystem::create_directories(bin);
    const test_support::StandIn opener(bin / "xdg-open");
    home.set_env("PATH", bin.string() + ":" + std::string(std::getenv("PATH")));
    lib::qt::Shell shell(options_for(home, {"testapp"}));
    framework_test::FakeTray* tray = nullptr;
    auto app = build(shell, tray);
    std::optional<pid_t> pid;
    // Both read on the loop's thread: the quit's request, and the window's end, which comes once the exit
    // has stopped the components and the plugins, before the web engine is torn down.
    std::chrono::steady_clock::time_point quit_at;
    std::optional<std::chrono::steady_clock::time_point> exited_at;
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        ASSERT_TRUE(framework_test::wait_for_page(*app));
        app->window("main")->page()->runJavaScript(
            "window.__LUMENHAVEN_IPC__.invoke('plugin:opener|open_url', {url: 'https://example.invalid/'})"
            ".catch(() => {});");
        // The page's call reaches the plugin through this loop, which keeps running while the test waits.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (pid = opener.started(std::chrono::milliseconds(0))).has_value(); }, 10000))
            << "the opener started";
        ASSERT_NE(tray, nullptr);
        QObject::connect(app->window("main"), &QObject::destroyed,
                         [&] { exited_at = std::chrono::steady_clock::now(); });
        quit_at = std::chrono::steady_clock::now();
        tray->options.on_menu("quit");
    });
    EXPECT_EQ(shell.run(*app), 0);
    const auto returned_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(pid);
    const auto ms = [](auto span) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
    };
    if (exited_at) {
        std::cout << "the exit took " << ms(*exited_at - quit_at) << " ms, the run's return "
                  << ms(returned_at - quit_at) << " ms\n";
        EXPECT_LT(*exited_at - quit_at, std::chrono::milliseconds(1500));
    } else {
        ADD_FAILURE() << "the window outlived the run";
    }
    // Any wait on the opener would last until a bound: the exit's, which names what it waited for, or the
    // blocking pool's, which names the pool.
    EXPECT_TRUE(shell.left_running().empty());
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0) << "an open outlives the exit";
    EXPECT_FALSE(test_support::reaped(*pid)) << "the opener is the user's; it is not killed";
    // The reaper has stopped and left it to init; in this test process, the test ends it. Any open still
    // waiting for it then ends while the app exists.
    ::kill(*pid, SIGKILL);
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    ::waitpid(*pid, nullptr, 0);
}

}  // namespace
