#include "framework/bridge.h"

#include <QWebEnginePage>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/call_gate.h"
#include "runtime/text/unicode.h"

namespace framework {
namespace {

std::string gate_text(GateVerdict verdict) {
    switch (verdict) {
        case GateVerdict::wrong_key:
            return "call refused: invalid invoke key";
        case GateVerdict::wrong_window:
            return "call refused: window may not call";
        case GateVerdict::wrong_origin:
            return "call refused: origin may not call";
        case GateVerdict::accepted:
            break;
    }
    return {};
}

}  // namespace

Bridge::Bridge(const CallGate& gate, std::string window_label, QWebEnginePage* page, Router router,
               QObject* parent)
    : QObject(parent),
      gate_(gate),
      window_label_(std::move(window_label)),
      page_(page),
      router_(std::move(router)) {}

namespace {

// The text in pieces of at most Bridge::kPieceBytes; the last is what `resolved` carries. Each piece ends
// before a character, never inside one: UTF-8 continuation bytes are 10xxxxxx.
std::vector<QString> pieces_of(std::string_view rest) {
    std::vector<QString> pieces;
    pieces.reserve(rest.size() / Bridge::kPieceBytes + 1);
    while (rest.size() > Bridge::kPieceBytes) {
        std::size_t end = Bridge::kPieceBytes;
        while (runtime::unicode::is_continuation_byte(rest[end])) {
            --end;
        }
        pieces.push_back(QString::fromUtf8(rest.data(), static_cast<qsizetype>(end)));
        rest.remove_prefix(end);
    }
    pieces.push_back(QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size())));
    return pieces;
}

}  // namespace

runtime::CommandResponder Bridge::responder_for(QString doc, int id) {
    QPointer<Bridge> self(this);
    return runtime::CommandResponder([self, doc = std::move(doc), id](bool ok, const std::string& json_text) {
        // Answers may come from any thread; the text is converted here, off the GUI thread. The signals
        // must leave from the GUI thread, and queueing every answer keeps answers and events in the order
        // they were posted.
        QMetaObject::invokeMethod(
            self.data(),
            [self, doc, id, ok, pieces = pieces_of(json_text)] {
                if (!self) {
                    return;
                }
                for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
                    Q_EMIT self->piece(doc, id, pieces[i]);
                }
                Q_EMIT self->resolved(doc, id, ok, pieces.back());
            },
            Qt::QueuedConnection);
    });
}

void Bridge::invoke(const QString& key, int id, const QString& command, const QString& kind,
                    const QString& payload, const QString& doc) {
    const std::string key_text = key.toStdString();
    const std::string url = page_ ? page_->url().toString(QUrl::FullyEncoded).toStdString() : std::string();
    // The call carries no proof of the frame it came from: a same-origin child frame reaches the top frame's
    // transport. The page's policy, which runs only the page's own script files, keeps other script out.
    const CallSource source{key_text, window_label_, url};
    auto responder = responder_for(doc, id);
    if (const GateVerdict verdict = gate_.check(source); verdict != GateVerdict::accepted) {
        responder.reject(nlohmann::json(gate_text(verdict)).dump());
        return;
    }
    runtime::CommandPayload body;
    if (kind == QStringLiteral("bytes")) {
        body.kind = runtime::CommandPayload::Kind::bytes;
        body.data = QByteArray::fromBase64(payload.toLatin1()).toStdString();
    } else {
        body.data = payload.isEmpty() ? std::string("{}") : payload.toStdString();
    }
    router_(runtime::CommandCall{command.toStdString(), std::move(body), std::move(responder)});
}

void Bridge::send_event(const std::string& name, const std::string& json) {
    Q_EMIT event(QString::fromStdString(name), QString::fromStdString(json));
}

}  // namespace framework
