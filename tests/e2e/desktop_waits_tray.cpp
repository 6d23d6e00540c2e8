// The desktop-waits rows of the panel and the accessibility service, on the xcb platform under an X server
// of the run's own: Qt asks both with blocking calls on the main thread, the tray's host when the tray is
// made and the accessibility service when the window is first sized. A panel whose StatusNotifierWatcher
// froze, or an accessibility service that hung, must hold neither the page nor the quit.
#include <chrono>
#include <cstdio>

#include "desktop_waits.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// D-Bus's own limit for a call, which each of Qt's calls to a service that hung waits for: a page that
// answers only after it waited on at least one of them.
constexpr auto kDbusCallLimit = 25s;

::testing::AssertionResult page_not_held(DesktopWaits& run) {
    if (run.page_took() >= kDbusCallLimit) {
        return ::testing::AssertionFailure()
               << "the page answered only after " << run.page_took().count() << " ms, past D-Bus's limit";
    }
    return ::testing::AssertionSuccess();
}

// The run on an X server, the session bus's `name` taken by a stand-in that never answers.
DesktopWaitRow silent_on_x(std::string row, std::string name) {
    return DesktopWaitRow{
        .name = std::move(row),
        .prepare =
            [name](DesktopWaits& run) {
                run.on_x_server();
                // Qt reaches the accessibility service through the session bus only when no address is given.
                run.home().set_env("AT_SPI_BUS_ADDRESS", std::nullopt);
                run.home().set_env("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", std::nullopt);
                run.silence(run.session_bus(), name);
            },
        .provoke = page_not_held,
    };
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Panel, DesktopWaits,
                         ::testing::Values(silent_on_x("TrayWatcherSilent", "org.kde.StatusNotifierWatcher"),
                                           silent_on_x("AccessibilityBusSilent", "org.a11y.Bus")),
                         row_name);

}  // namespace e2e
