#include "lib/qt/accessibility.h"

#include <QByteArray>
#include <QtGlobal>
#include <chrono>

#include "platform/accessibility_bus.h"

namespace lib::qt {
namespace {

using namespace std::chrono_literals;

// A running service answers within milliseconds; past this the window would be waiting on it.
constexpr auto kStatusLimit = 500ms;

}  // namespace

// Qt 6.4's AT-SPI bridge, made when the first window is sized, reads the service's ScreenReaderEnabled and
// IsEnabled with two blocking calls of D-Bus's 25 s limit each, unless QT_LINUX_ACCESSIBILITY_ALWAYS_ON is
// set; then it reads neither, counts accessibility as on and asks for the bus's address without waiting,
// connecting once that answer comes. AT_SPI_BUS_ADDRESS, when set, makes it skip the service altogether.
void prepare_accessibility_bridge() {
    if (!qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS") ||
        qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")) {
        return;
    }
    const platform::AccessibilityBus status = platform::accessibility_bus_status(kStatusLimit);
    // On: Qt would turn the bridge on after its reads; this turns it on without them. Silent: Qt's reads
    // would wait, so the bridge goes on without them and connects if the service answers later (running
    // without a screen reader until then). Absent or off: Qt reads nothing from an absent service, and its
    // reads of one that has just answered are answered.
    if (status == platform::AccessibilityBus::on || status == platform::AccessibilityBus::silent) {
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", QByteArrayLiteral("1"));
    }
}

}  // namespace lib::qt
