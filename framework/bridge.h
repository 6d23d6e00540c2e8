#pragma once
// The one object the page's script talks to over the web channel. Everything the page may do goes through
// invoke(); answers and events come back as signals, always on the GUI thread and in the order posted.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

#include "runtime/command_call.h"

class QWebEnginePage;

namespace framework {

class CallGate;

class Bridge final : public QObject {
    Q_OBJECT
  public:
    // Receives every call that passed the gate.
    using Router = std::function<void(runtime::CommandCall call)>;

    Bridge(const CallGate& gate, std::string window_label, QWebEnginePage* page, Router router,
           QObject* parent);

    // The web channel exposes only this method (plus the two signals) to the page.
    Q_INVOKABLE void invoke(const QString& key, int id, const QString& command, const QString& kind,
                            const QString& payload);

    // GUI thread only (the app queues events from other threads before they get here).
    void send_event(const std::string& name, const std::string& json);

    // The page knows the event signal by that name; Qt's own event(QEvent*) stays reachable beside it.
    using QObject::event;

  Q_SIGNALS:
    void resolved(int id, bool ok, const QString& json);
    void event(const QString& name, const QString& json);

  private:
    runtime::CommandResponder responder_for(int id);

    const CallGate& gate_;
    std::string window_label_;
    QPointer<QWebEnginePage> page_;
    Router router_;
};

}  // namespace framework
