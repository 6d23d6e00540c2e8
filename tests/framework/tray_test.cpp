// The program's tray icon through the fake tray: its menu, its click rules and the tooltip from any thread.
#include "lib/qt/tray.h"

#include <QTest>
#include <QTimer>
#include <thread>

#include <gtest/gtest.h>

#include "harness.h"
#include "lib/qt/app_handle_qt.h"

namespace {

using Event = framework::TrayIconEvent;

TEST(Tray, MenuAndClicksFollowTheirRules) {
    auto recorded = std::make_shared<framework_test::Recorded>();
    auto app = framework_test::test_builder(recorded).build(framework_test::test_context());
    lib::qt::QtAppHandle handle("org.example.testapp");
    handle.attach(app.get());
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(tray::create(*app, handle, "Lumenhaven", std::nullopt).has_value());
        auto* fake = dynamic_cast<framework_test::FakeTray*>(app->tray("main"));
        ASSERT_NE(fake, nullptr);
        EXPECT_EQ(fake->tooltip(), "Lumenhaven");
        ASSERT_EQ(fake->options.menu.size(), 2U);
        EXPECT_EQ(fake->options.menu[0].id, "open");
        EXPECT_EQ(fake->options.menu[0].text, "Open Lumenhaven");
        EXPECT_EQ(fake->options.menu[1].id, "quit");
        EXPECT_EQ(fake->options.menu[1].text, "Quit");

        framework::Window* window = app->window("main");
        const auto shown_after = [&](const std::function<void()>& action) {
            window->hide();
            action();
            QTest::qWait(50);
            return window->isVisible();
        };
        EXPECT_FALSE(shown_after([&] {
            fake->options.on_icon({Event::Kind::click, Event::Button::right, true});
        }));
        EXPECT_FALSE(shown_after([&] {
            fake->options.on_icon({Event::Kind::click, Event::Button::left, false});
        }));
        EXPECT_FALSE(shown_after([&] {
            fake->options.on_icon({Event::Kind::double_click, Event::Button::left, true});
        }));
        EXPECT_FALSE(shown_after([&] { fake->options.on_menu("other"); }));
        EXPECT_TRUE(shown_after([&] {
            fake->options.on_icon({Event::Kind::click, Event::Button::left, true});
        }));
        EXPECT_TRUE(shown_after([&] { fake->options.on_menu("open"); }));
        window->setWindowState(Qt::WindowMinimized);
        fake->options.on_menu("open");
        QTest::qWait(50);
        EXPECT_FALSE(window->windowState().testFlag(Qt::WindowMinimized));

        std::thread([&handle] { handle.set_tray_tooltip("Playing <b>Portal</b>"); }).join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake->tooltip() == "Playing <b>Portal</b>"; }, 2000));
        fake->options.on_menu("quit");
    });
    EXPECT_EQ(app->run({}), 0);
    handle.attach(nullptr);
    // After the app is gone the handle drops requests instead of reaching it.
    handle.show_main_window();
    handle.emit("account-changed", "null");
    handle.request_exit(1);
}

}  // namespace
