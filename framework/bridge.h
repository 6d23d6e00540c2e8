#pragma once
// The one object the page's script talks to over the web channel. Everything the page may do goes through
// invoke(); answers and events come back as signals, always on the GUI thread and in the order posted.
//
// The bridge outlives the documents the window shows, and each document numbers its calls from 1: a call
// names its document (`doc`, the page script's own random text) and the answer carries it back, so an
// answer owed to a document that is gone settles nothing in the one that followed it.
//
// A big answer goes in pieces: `piece` signals with the leading parts of its text, then `resolved` with the
// rest, which the page joins and parses once. The channel copies a signal's text into Qt's JSON values and
// writes it out again inside its message, and its cost grows much faster than the text beyond a few hundred
// kilobytes: a round trip of 512 KiB took 26-48 ms as one text and 13-14 ms in pieces.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <functional>
#include <string>

#include "runtime/command/command_call.h"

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
                            const QString& payload, const QString& doc);

    // Texts longer than this many bytes go in pieces of at most this size.
    static constexpr std::size_t kPieceBytes = std::size_t{48} * 1024;

    // GUI thread only (the app queues events from other threads before they get here).
    void send_event(const std::string& name, const std::string& json);

    // The page knows the event signal by that name; Qt's own event(QEvent*) stays reachable beside it.
    using QObject::event;

  Q_SIGNALS:
    void resolved(const QString& doc, int id, bool ok, const QString& json);
    void piece(const QString& doc, int id, const QString& text);
    void event(const QString& name, const QString& json);

  private:
    runtime::CommandResponder responder_for(QString doc, int id);

    const CallGate& gate_;
    std::string window_label_;
    QPointer<QWebEnginePage> page_;
    Router router_;
};

}  // namespace framework
