// The Qt tray as a desktop panel sees it (with-panel.sh: Xvfb, the xcb platform, a private session bus):
// a panel whose StatusNotifierWatcher hung holds neither the GUI thread nor the quit, and the icon comes
// once the watcher answers.
#include <QGuiApplication>
#include <QTest>
#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "framework/tray.h"
#include "harness.h"
#include "support/desktop_bus_services.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Far below D-Bus's 25 s limit, which Qt's own calls to a hung watcher wait for.
constexpr auto kHeldBound = 5s;

std::int64_t ms(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

class TrayHost : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("LUMENHAVEN_TEST_PRIVATE_BUS") == nullptr ||
            QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "needs the X server and private session bus of with-panel.sh";
        }
    }

    // An app whose trays are Qt's own.
    static std::unique_ptr<framework::App> qt_tray_app() {
        auto builder = framework_test::test_builder(std::make_shared<framework_test::Recorded>());
        builder.tray_factory(framework::make_qt_tray);
        return builder.build(framework_test::test_context());
    }

    // Makes the tray "main" and gives how long that held the GUI thread.
    static Clock::duration make_tray(framework::App& app) {
        framework::TrayOptions options;
        options.id = "main";
        options.tooltip = "Testapp";
        options.menu = {{"open", "Open"}, {"quit", "Quit"}};
        const auto start = Clock::now();
        EXPECT_TRUE(app.create_tray(std::move(options)).has_value());
        return Clock::now() - start;
    }
};

TEST_F(TrayHost, HungWatcherHoldsNothingAndGetsTheIconOnceItAnswers) {
    test_support::FakeStatusNotifierWatcher watcher(/*frozen=*/true);
    auto app = qt_tray_app();
    framework_test::run_with(*app, [&](framework::App& running) {
        const auto held = make_tray(running);
        EXPECT_LT(held, kHeldBound) << "making the tray held the GUI thread " << ms(held) << " ms";
        framework::Tray* tray = running.tray("main");
        ASSERT_NE(tray, nullptr);
        tray->set_tooltip("Playing Portal");
        EXPECT_EQ(tray->tooltip(), "Playing Portal");
        QTest::qWait(500);
        EXPECT_TRUE(watcher.items().empty());

        watcher.thaw();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.items().empty(); }, 20000))
            << "the icon never registered with the watcher once it answered";
        EXPECT_EQ(tray->tooltip(), "Playing Portal");
    });
}

TEST_F(TrayHost, WatcherThatNeverAnswersNeverGetsTheIconAndHoldsNoQuit) {
    test_support::FakeStatusNotifierWatcher watcher(/*frozen=*/true);
    auto app = qt_tray_app();
    Clock::time_point asked_to_quit;
    const int code = framework_test::run_with(*app, [&](framework::App& running) {
        const auto held = make_tray(running);
        EXPECT_LT(held, kHeldBound) << "making the tray held the GUI thread " << ms(held) << " ms";
        QTest::qWait(1000);
        asked_to_quit = Clock::now();
    });
    EXPECT_EQ(code, 0);
    const auto quit = Clock::now() - asked_to_quit;
    EXPECT_LT(quit, kHeldBound) << "the quit took " << ms(quit) << " ms";
    app.reset();
    EXPECT_TRUE(watcher.items().empty());
}

}  // namespace
