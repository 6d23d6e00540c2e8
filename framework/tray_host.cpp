#include "framework/tray_host.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>

namespace framework {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
// D-Bus's usual limit: a watcher that answers at all answers long before; at the limit the question is
// asked again, so a panel that thaws later still gets the icon.
constexpr int kAskLimitMs = 25000;
// Between a question that got no answer and the next one: the bus reports a watcher that left without
// answering at once, and an answer given right away must not turn into a loop.
constexpr int kAskAgainMs = 1000;

// No answer yet: the watcher is alive on the bus but did not reply (frozen), or left without replying.
bool unanswered(const QDBusError& error) {
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout ||
           error.type() == QDBusError::TimedOut;
}

}  // namespace

TrayHostWait::TrayHostWait(std::function<void()> ready, QObject* parent)
    : QObject(parent), ready_(std::move(ready)) {
    ask();
}

void TrayHostWait::ask() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Qt's tray then finds no watcher either, without waiting.
        ready_();
        return;
    }
    // The question Qt's tray asks first; the answer itself does not matter, only that one came.
    QDBusMessage question = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
    question << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // Like Qt's tray, never start a watcher: an absent one is answered by the bus at once.
    question.setAutoStartService(false);
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(question, kAskLimitMs), this);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, this,
                     [this](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         if (call->isError() && unanswered(call->error())) {
                             QTimer::singleShot(kAskAgainMs, this, [this] { ask(); });
                             return;
                         }
                         ready_();
                     });
}

}  // namespace framework
