// The window-event hook: quiet-period saves and what closing the main window does.
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "framework/plugins/window_state.h"
#include "harness.h"
#include "support/temp_home.h"
#include "window_state/watcher.h"

namespace {

using namespace std::chrono_literals;

// The quiet period shortened for the test; the stream and the checks scale with it.
constexpr auto kQuiet = 250ms;
// The resize stream's test uses a longer one, so that a loaded machine cannot stall inside the stream.
constexpr auto kStreamQuiet = 1000ms;

// The watcher as the window-event hook, followed by a timer of the same quiet period that each resize or
// move restarts. Started after the watcher's own timer for the same event, it fires after it: once it has
// fired, every save the watcher planned has been made or dropped.
class Watched {
  public:
    explicit Watched(window_state::Watcher& watcher, std::chrono::milliseconds quiet) : watcher_(watcher) {
        after_last_.setSingleShot(true);
        after_last_.setTimerType(Qt::PreciseTimer);
        after_last_.setInterval(quiet);
    }

    void on_window_event(framework::Window& window, framework::WindowEvent& event) {
        watcher_.on_window_event(window, event);
        if (event.kind == framework::WindowEvent::Kind::resized ||
            event.kind == framework::WindowEvent::Kind::moved) {
            after_last_.start();
        }
    }

    // Waits until the quiet period after the last resize or move has passed, events already queued included.
    [[nodiscard]] bool settle() {
        QCoreApplication::processEvents();
        return QTest::qWaitFor([&] { return !after_last_.isActive(); }, 10000);
    }

  private:
    window_state::Watcher& watcher_;
    QTimer after_last_;
};

struct Saves {
    int count = 0;
    qint64 last_event_ms = -1;
    qint64 first_save_ms = -1;
};

TEST(WindowEvents, AResizeStreamSavesOnceAfterTheLastEvent) {
    auto recorded = std::make_shared<framework_test::Recorded>();
    Saves saves;
    QElapsedTimer clock;
    clock.start();
    window_state::Watcher watcher(
        kStreamQuiet,
        [&] {
            if (++saves.count == 1) {
                saves.first_save_ms = clock.elapsed();
            }
        },
        [] { return std::optional<bool>(true); });
    Watched watched(watcher, kStreamQuiet);
    auto builder = framework_test::test_builder(recorded);
    builder.on_window_event(
        [&](framework::Window& w, framework::WindowEvent& e) { watched.on_window_event(w, e); });
    auto app = builder.build(framework_test::test_context());
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        framework::Window* window = running.window("main");
        window->show();
        ASSERT_TRUE(watched.settle());
        saves = {};
        // Two and a half quiet periods of events, each far closer to the last than the quiet period, and a
        // stream of a few events however few of them a starved machine fits in that time.
        const qint64 start = clock.elapsed();
        int step = 0;
        while (step < 4 || clock.elapsed() - start < 5 * kStreamQuiet.count() / 2) {
            window->resize(900 + (++step % 50), 700);
            saves.last_event_ms = clock.elapsed();
            QTest::qWait(20);
        }
        EXPECT_EQ(saves.count, 0) << "nothing is saved while the stream goes on";
        ASSERT_TRUE(QTest::qWaitFor([&] { return saves.count > 0; }, 5000));
        ASSERT_TRUE(watched.settle());
        EXPECT_EQ(saves.count, 1);
        EXPECT_GE(saves.first_save_ms - saves.last_event_ms, kStreamQuiet.count());
    });
}

TEST(WindowEvents, FullscreenWithinTheQuietPeriodSavesNothingAndMoveThenResizeSavesOnce) {
    auto recorded = std::make_shared<framework_test::Recorded>();
    int saves = 0;
    window_state::Watcher watcher(
        kQuiet, [&] { ++saves; }, [] { return std::optional<bool>(true); });
    Watched watched(watcher, kQuiet);
    auto builder = framework_test::test_builder(recorded);
    builder.on_window_event(
        [&](framework::Window& w, framework::WindowEvent& e) { watched.on_window_event(w, e); });
    auto app = builder.build(framework_test::test_context());
    framework_test::run_with(*app, [&](framework::App& running) {
        framework::Window* window = running.window("main");
        window->show();
        ASSERT_TRUE(watched.settle());
        saves = 0;
        window->resize(1000, 700);
        window->set_fullscreen(true);
        ASSERT_TRUE(watched.settle());
        EXPECT_TRUE(window->isFullScreen());
        EXPECT_EQ(saves, 0);

        window->set_fullscreen(false);
        ASSERT_TRUE(watched.settle());
        saves = 0;
        const auto before = watcher.generation();
        window->move(40, 50);
        window->resize(1010, 710);
        EXPECT_GE(watcher.generation(), before + 2);
        ASSERT_TRUE(watched.settle());
        EXPECT_EQ(saves, 1);
    });
}

TEST(WindowEvents, TheSaveWritesTheWindowStateFileThatTheNextStartRestores) {
    const auto dir = test_support::make_temp_dir("window-state");
    const auto file = dir / "org.example.testapp" / ".window-state.json";
    auto recorded = std::make_shared<framework_test::Recorded>();
    {
        auto builder = framework_test::test_builder(recorded);
        builder.plugin(std::make_unique<framework::plugins::WindowState>(file));
        auto app = builder.build(framework_test::test_context());
        framework_test::run_with(*app, [&](framework::App& running) {
            framework::Window* window = running.window("main");
            window->resize(1111, 777);
            window->show();
            QTest::qWait(50);
        });
    }
    // Written on exit, by the plugin itself.
    auto records = framework::plugins::read_window_records(file);
    ASSERT_EQ(records.count("main"), 1U);
    EXPECT_EQ(records["main"].width, 1111U);
    EXPECT_EQ(records["main"].height, 777U);

    records["main"].maximized = true;
    ASSERT_TRUE(framework::plugins::write_window_records(file, records).has_value());
    auto builder = framework_test::test_builder(recorded);
    builder.plugin(std::make_unique<framework::plugins::WindowState>(file));
    auto app = builder.build(framework_test::test_context());
    framework_test::run_with(*app, [&](framework::App& running) {
        framework::Window* window = running.window("main");
        EXPECT_FALSE(window->isVisible()) << "visibility is never restored";
        EXPECT_TRUE(window->windowState().testFlag(Qt::WindowMaximized));
        window->setWindowState(Qt::WindowNoState);
        EXPECT_EQ(window->size(), QSize(1111, 777));
    });
    std::filesystem::remove_all(dir);
}

// update_notifications as the settings reader reports it: nothing stands for missing or unreadable.
TEST(WindowEvents, ClosingMainHidesUnlessUpdateNotificationsIsOff) {
    const std::pair<std::optional<bool>, bool> cases[] = {{std::nullopt, true}, {true, true}, {false, false}};
    for (const auto& [setting, hides] : cases) {
        auto recorded = std::make_shared<framework_test::Recorded>();
        window_state::Watcher watcher(
            kQuiet, [] {}, [setting] { return setting; });
        auto builder = framework_test::test_builder(recorded);
        builder.on_window_event(
            [&](framework::Window& w, framework::WindowEvent& e) { watcher.on_window_event(w, e); });
        auto app = builder.build(framework_test::test_context());
        // Whether the window was still there once what the close left for the loop had run.
        std::optional<bool> kept;
        QObject guard;  // the start's timer dies with this case
        QTimer::singleShot(0, &guard, [&] {
            app->window("main")->show();
            app->window("main")->close();
            app->post([&] {
                framework::Window* window = app->window("main");
                kept = window != nullptr;
                if (window != nullptr) {
                    EXPECT_FALSE(window->isVisible());
                }
                app->request_exit(7);
            });
        });
        const int code = app->run({});
        if (hides) {
            EXPECT_EQ(kept, true);
            EXPECT_EQ(code, 7);
        } else {
            EXPECT_NE(kept, true) << "the window went with the close";
            EXPECT_EQ(code, 0) << "the program ended with its window";
            EXPECT_EQ(app->window("main"), nullptr);
        }
    }
}

}  // namespace
