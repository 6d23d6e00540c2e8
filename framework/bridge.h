#pragma once
// The one object the page's script talks to over the web channel. Everything the page may do goes through
// invoke(); answers and events come back as signals, always on the GUI thread and in the order posted.
//
// A big answer goes in pieces: `piece` signals with the leading parts of its text, then `resolved` with the
// rest, which the page joins and parses once. The channel copies a signal's text into Qt's JSON values and
// writes it out again inside its message, and its cost grows much faster than the text beyond a few hundred
// kilobytes: a round trip of 512 KiB took 26-48 ms as one text and 13-14 ms in pieces.
// Beyond kHeldFromBytes the answer does not travel in the channel at all: the bridge holds it
// (framework/held_answers.h), `held` tells the page its id, and the page reads the bytes once from the app
// scheme and parses them once. The read has a fixed cost of a few milliseconds, so it pays only for the
// biggest answers: the library's 724 KB took 16.7-18.5 ms in pieces and 10.4-10.9 ms held, while a 512 KiB
// text took 10-11 ms held. A page that does not show the app's origin cannot read the app scheme and gets
// every answer in pieces.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/command_call.h"

class QWebEnginePage;

namespace framework {

class CallGate;
class HeldAnswers;

class Bridge final : public QObject {
    Q_OBJECT
  public:
    // Receives every call that passed the gate.
    using Router = std::function<void(runtime::CommandCall call)>;

    Bridge(const CallGate& gate, HeldAnswers& held, std::string window_label, QWebEnginePage* page,
           Router router, QObject* parent);

    // The web channel exposes only this method (plus the two signals) to the page.
    Q_INVOKABLE void invoke(const QString& key, int id, const QString& command, const QString& kind,
                            const QString& payload);

    // Texts longer than this many bytes go in pieces of at most this size.
    static constexpr std::size_t kPieceBytes = 48 * 1024;
    // Answers longer than this are held.
    static constexpr std::size_t kHeldFromBytes = 512 * 1024;

    // GUI thread only (the app queues events from other threads before they get here).
    void send_event(const std::string& name, const std::string& json);

    // The page knows the event signal by that name; Qt's own event(QEvent*) stays reachable beside it.
    using QObject::event;

  Q_SIGNALS:
    void resolved(int id, bool ok, const QString& json);
    void piece(int id, const QString& text);
    // Call `id`'s answer waits under `answer_id` at kAppOrigin + kHeldAnswerPath.
    void held(int id, bool ok, const QString& answer_id);
    void event(const QString& name, const QString& json);

  private:
    runtime::CommandResponder responder_for(int id);
    void send_pieces(int id, bool ok, const std::vector<QString>& pieces);
    void send_held(int id, bool ok, const QByteArray& text, const std::optional<std::string>& answer_id);

    const CallGate& gate_;
    HeldAnswers& held_;
    std::string window_label_;
    QPointer<QWebEnginePage> page_;
    Router router_;
};

}  // namespace framework
