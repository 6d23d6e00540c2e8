// The page-facing plugins: opener (scope and link clicks), dialog (non-modal file chooser), process; and
// where the app's start runs the plugins' start and the prepare hook.
#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iostream>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/plugins/dialog.h"
#include "framework/plugins/opener.h"
#include "framework/plugins/process.h"
#include "harness.h"
#include "platform/opener.h"
#include "runtime/async/async.h"
#include "runtime/async/task_group.h"
#include "support/staying_child.h"
#include "support/temp_home.h"

using framework_test::eval;

namespace {

// Runs `script` in the main window from inside the run's loop once the page has loaded; a page that never
// loads fails the test and ends the run. The timer goes with `guard`, so a run that ends before its loop
// starts takes it along.
void run_once_loaded(framework::App& app, QObject& guard, const char* script) {
    QTimer::singleShot(0, &guard, [&app, script] {
        if (!framework_test::wait_for_page(app)) {
            ADD_FAILURE() << "the page never loaded";
            app.request_exit(1);
            return;
        }
        app.window("main")->page()->runJavaScript(script);
    });
}

struct Opened {
    std::mutex mutex;
    std::vector<std::string> targets;
    std::size_t size() {
        std::lock_guard lock(mutex);
        return targets.size();
    }
};

// The opener plugin's opens and the group that owns them, as the program's component list holds it;
// declared before the app, so the app goes first.
struct OpenerWorld {
    runtime::Runtime runtime{runtime::RuntimeOptions{.io_threads = 2}};
    runtime::ComponentList components;
    runtime::TaskGroup& tasks = components.add(std::make_unique<runtime::TaskGroup>(runtime, "opener"));

    [[nodiscard]] bool idle() const {
        return QTest::qWaitFor([this] { return tasks.running() == 0; }, 5000);
    }
};

TEST(Plugins, OpenerOpensOnlyUrlsInScopeAndOnlyLinksMeantForANewWindow) {
    OpenerWorld world;
    auto opened = std::make_shared<Opened>();
    auto recorded = std::make_shared<framework_test::Recorded>();
    auto builder = framework_test::test_builder(recorded);
    builder.plugin(std::make_unique<framework::plugins::Opener>(
        world.runtime, world.tasks,
        [](std::string_view url) { return url.starts_with("https://") || url.starts_with("mailto:"); },
        [opened](const std::string& target, const std::stop_token& /*stop*/) {
            std::lock_guard lock(opened->mutex);
            opened->targets.push_back(target);
            return target.find("fails") == std::string::npos;
        }));
    auto context = framework_test::test_context(
        {{"/links.html",
          "<!doctype html><body>"
          "<a id=blank target=_blank href='https://example.invalid/a'>a</a>"
          "<a id=plain href='https://example.invalid/b'>b</a>"
          "<a id=file target=_blank href='file:///etc/passwd'>c</a>"
          "<a id=mail target=_blank href='mailto:x@example.invalid'>d</a>"
          "<a id=taken target=_blank href='https://example.invalid/taken'>e</a>"
          "<script>document.getElementById('taken').addEventListener('click', e => e.preventDefault());"
          "</script></body>"}});
    context.windows[0].url = "links.html";
    auto app = builder.build(std::move(context));
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        QWebEnginePage* page = running.window("main")->page();

        auto direct = eval(
            page, "window.__LUMENHAVEN_IPC__.invoke('plugin:opener|open_url', {url: 'https://ok.invalid/'})");
        ASSERT_TRUE(direct);
        EXPECT_TRUE(direct->ok);
        auto outside = eval(
            page, "window.__LUMENHAVEN_IPC__.invoke('plugin:opener|open_url', {url: 'file:///etc/passwd'})");
        ASSERT_TRUE(outside);
        EXPECT_FALSE(outside->ok);
        EXPECT_EQ(outside->value, "Not allowed to open url file:///etc/passwd");
        auto failing = eval(
            page,
            "window.__LUMENHAVEN_IPC__.invoke('plugin:opener|open_url', {url: 'https://fails.invalid/'})");
        ASSERT_TRUE(failing);
        EXPECT_FALSE(failing->ok);
        ASSERT_EQ(opened->size(), 2U);

        // Clicks: only the _blank http(s)/mailto links that the page left alone go to the system; a
        // Ctrl-click on a plain link counts as a new-window click.
        for (const char* click :
             {"document.getElementById('blank').click()", "document.getElementById('file').click()",
              "document.getElementById('mail').click()", "document.getElementById('taken').click()",
              "document.getElementById('plain').dispatchEvent(new MouseEvent('click', "
              "{bubbles: true, cancelable: true, ctrlKey: true}))",
              "document.getElementById('blank').dispatchEvent(new MouseEvent('click', "
              "{bubbles: true, cancelable: true, altKey: true}))"}) {
            ASSERT_TRUE(eval(page, QString::fromUtf8(click) + ", true"));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened->size() >= 5; }, 5000));
        // The bridge takes the page's calls in order: once a later call is answered, every click's call has
        // reached the opener, and once the group is idle their opens have run.
        ASSERT_TRUE(eval(page, "window.__LUMENHAVEN_IPC__.invoke('plugin:app|version')"));
        ASSERT_TRUE(world.idle());
        // Each open runs as a task of its own, so they may reach the opener in any order.
        std::lock_guard lock(opened->mutex);
        EXPECT_THAT(opened->targets,
                    ::testing::UnorderedElementsAre("https://ok.invalid/", "https://fails.invalid/",
                                                    "https://example.invalid/a", "mailto:x@example.invalid",
                                                    "https://example.invalid/b"));
    });
}

// An opener program that stays (a browser run in the foreground): the exit's stop of the group ends the
// page's open at once, hands the program over instead of killing it, and leaves no job behind.
TEST(Plugins, TheExitEndsAnOpenThatStaysAndHandsTheOpenerOver) {
    // Declared first, so its folder goes last.
    const test_support::TempHome home;
    const auto dir = home.root();
    test_support::RecordingAdopter adopter;
    const auto opener = platform::system_opener(adopter, {(dir / "opener").string(), std::chrono::hours(1)});
    OpenerWorld world;
    // Declared after the group: should the open not end on the stop, its end kills the opener first.
    const test_support::StandIn stays(dir / "opener");
    auto recorded = std::make_shared<framework_test::Recorded>();
    auto builder = framework_test::test_builder(recorded);
    builder.plugin(std::make_unique<framework::plugins::Opener>(
        world.runtime, world.tasks, [](std::string_view) { return true; },
        [&opener](const std::string& target, std::stop_token stop) {
            return opener->open(target, std::move(stop)).has_value();
        }));
    auto app = builder.build(framework_test::test_context());
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        QWebEnginePage* page = running.window("main")->page();
        page->runJavaScript(
            "window.__open = window.__LUMENHAVEN_IPC__.invoke('plugin:opener|open_url', "
            "{url: 'https://example.invalid/'}).then(() => 'opened', e => 'refused: ' + e);");
        std::optional<pid_t> pid;
        // The page's call reaches the plugin through this loop, which keeps running while the test waits.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (pid = stays.started(std::chrono::milliseconds(0))).has_value(); }, 10000));

        const auto asked = std::chrono::steady_clock::now();
        const auto late = world.components.stop(std::chrono::seconds(5));
        const auto took = std::chrono::steady_clock::now() - asked;
        EXPECT_TRUE(late.empty()) << "the open ends on the stop";
        EXPECT_LT(took, std::chrono::milliseconds(1500));
        std::cout << "the group's stop took "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
        EXPECT_EQ(adopter.adopted(), std::vector<pid_t>{*pid});
        EXPECT_FALSE(test_support::reaped(*pid)) << "the opener is not killed";
        const auto answer = eval(page, "window.__open");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->value, "refused: failed to open https://example.invalid/");
        // A later open finds the group stopped.
        const auto later = eval(
            page,
            "window.__LUMENHAVEN_IPC__.invoke('plugin:opener|open_url', {url: 'https://example.invalid/'})");
        ASSERT_TRUE(later);
        EXPECT_FALSE(later->ok);
        EXPECT_EQ(later->value, "internal_error");
    });
}

TEST(Plugins, TheFileDialogLeavesTheLoopRunningAndAnswersTheChoice) {
    auto recorded = std::make_shared<framework_test::Recorded>();
    auto builder = framework_test::test_builder(recorded);
    builder.plugin(std::make_unique<framework::plugins::Dialog>());
    auto app = builder.build(framework_test::test_context());
    const auto file = std::filesystem::temp_directory_path() / "lumenhaven-dialog-test.png";
    { std::ofstream(file) << "x"; }
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        QWebEnginePage* page = running.window("main")->page();
        const auto find_dialog = [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                    return dialog;
                }
            }
            return static_cast<QFileDialog*>(nullptr);
        };
        const char* open =
            "window.__LUMENHAVEN_IPC__.invoke('plugin:dialog|open', {options: {multiple: false,"
            " filters: [{name: 'Images', extensions: ['png', 'jpg']}]}})";

        page->runJavaScript(QStringLiteral("window.__choice = %1.then(v => ({v}));").arg(open));
        ASSERT_TRUE(QTest::qWaitFor([&] { return find_dialog() != nullptr; }, 5000));
        QFileDialog* dialog = find_dialog();
        // Window-modal at most: it never blocks the event loop.
        EXPECT_NE(dialog->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Images (*.png *.jpg)")});
        // The page keeps running while the dialog is open.
        EXPECT_EQ(eval(page, "1 + 1")->value, 2);
        dialog->reject();
        auto cancelled = eval(page, "window.__choice");
        ASSERT_TRUE(cancelled);
        EXPECT_EQ(cancelled->value, (nlohmann::json{{"v", nullptr}}));

        page->runJavaScript(QStringLiteral("window.__choice = %1.then(v => ({v}));").arg(open));
        ASSERT_TRUE(QTest::qWaitFor([&] { return find_dialog() != nullptr; }, 5000));
        dialog = find_dialog();
        // What the dialog reports when the user picks a file and confirms (the offscreen platform gives the
        // widget no file view to click in); the close that follows must not overwrite the answer.
        Q_EMIT dialog->filesSelected(QStringList{QString::fromStdString(file.string())});
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        auto chosen = eval(page, "window.__choice");
        ASSERT_TRUE(chosen) << dialog;
        EXPECT_EQ(chosen->value, (nlohmann::json{{"v", file.string()}}));
    });
    std::filesystem::remove(file);
}

TEST(Plugins, ProcessExitEndsTheLoopWithTheGivenCode) {
    auto recorded = std::make_shared<framework_test::Recorded>();
    {
        auto builder = framework_test::test_builder(recorded);
        builder.plugin(std::make_unique<framework::plugins::Process>());
        auto app = builder.build(framework_test::test_context());
        QObject guard;
        run_once_loaded(*app, guard, "window.__LUMENHAVEN_IPC__.invoke('plugin:process|exit', {code: 3})");
        EXPECT_EQ(app->run({}), 3);
        EXPECT_FALSE(app->restart_requested());
    }
}

TEST(Plugins, ProcessRestartReleasesTheInstanceLockFirstAndEndsTheLoop) {
    auto recorded = std::make_shared<framework_test::Recorded>();
    auto builder = framework_test::test_builder(recorded);
    int released = 0;
    builder.plugin(std::make_unique<framework::plugins::Process>([&] { ++released; }));
    auto context = framework_test::test_context();
    auto granted = context.permissions.granted;
    context.permissions.granted = [granted](std::string_view key) {
        return key == "plugin:process|restart" || granted(key);
    };
    auto app = builder.build(std::move(context));
    QObject guard;
    run_once_loaded(*app, guard, "window.__LUMENHAVEN_IPC__.invoke('plugin:process|restart')");
    EXPECT_EQ(app->run({}), 0);
    EXPECT_TRUE(app->restart_requested());
    EXPECT_EQ(released, 1);
}

// Stands for the single-instance plugin, which ends a later start in its on_start.
class StartGate final : public framework::Plugin {
  public:
    StartGate(bool go_on, std::vector<std::string>& steps) : go_on_(go_on), steps_(steps) {}
    [[nodiscard]] std::string_view name() const override { return "start-gate"; }
    bool on_start(framework::App& /*app*/) override {
        steps_.emplace_back("plugins");
        return go_on_;
    }

  private:
    bool go_on_;
    std::vector<std::string>& steps_;
};

TEST(Plugins, ThePrepareHookRunsOnceThePluginsLetTheStartGoOnAndBeforeAnyWindowExists) {
    for (const bool go_on : {true, false}) {
        std::vector<std::string> steps;
        auto builder = framework_test::test_builder(std::make_shared<framework_test::Recorded>());
        builder.plugin(std::make_unique<StartGate>(go_on, steps));
        builder.prepare([&](framework::App& app) {
            steps.emplace_back(app.windows().empty() ? "prepare" : "prepare after the windows");
        });
        builder.setup([&](framework::App& app) -> std::expected<void, std::string> {
            steps.emplace_back(app.windows().empty() ? "setup without windows" : "setup");
            app.request_exit(0);
            return {};
        });
        auto app = builder.build(framework_test::test_context());
        EXPECT_EQ(app->run({}), 0);
        const std::vector<std::string> expected =
            go_on ? std::vector<std::string>{"plugins", "prepare", "setup"}
                  : std::vector<std::string>{"plugins"};
        EXPECT_EQ(steps, expected) << "start goes on: " << go_on;
    }
}

}  // namespace
