#include "framework/bridge.h"

#include <QWebEnginePage>

#include <nlohmann/json.hpp>

#include "framework/call_gate.h"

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

runtime::CommandResponder Bridge::responder_for(int id) {
    QPointer<Bridge> self(this);
    return runtime::CommandResponder([self, id](bool ok, std::string json_text) {
        // Answers may come from any thread; the signals must leave from the GUI thread, and queueing
        // every answer keeps answers and events in the order they were posted.
        if (json_text.size() > kPieceBytes) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, id, ok, text = std::move(json_text)] {
                    if (self) {
                        self->answer(id, ok, text);
                    }
                },
                Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, ok, text = QString::fromStdString(json_text)] {
                if (self) {
                    Q_EMIT self->resolved(id, ok, text);
                }
            },
            Qt::QueuedConnection);
    });
}

void Bridge::answer(int id, bool ok, const std::string& json_text) {
    std::string_view rest = json_text;
    while (rest.size() > kPieceBytes) {
        // Each piece ends before a character, never inside one: UTF-8 continuation bytes are 10xxxxxx.
        std::size_t end = kPieceBytes;
        while ((static_cast<unsigned char>(rest[end]) & 0xC0U) == 0x80U) {
            --end;
        }
        Q_EMIT piece(id, QString::fromUtf8(rest.data(), static_cast<qsizetype>(end)));
        rest.remove_prefix(end);
    }
    Q_EMIT resolved(id, ok, QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size())));
}

void Bridge::invoke(const QString& key, int id, const QString& command, const QString& kind,
                    const QString& payload) {
    const std::string key_text = key.toStdString();
    const std::string url = page_ ? page_->url().toString(QUrl::FullyEncoded).toStdString() : std::string();
    // The call carries no proof of the frame it came from: a same-origin child frame reaches the top frame's
    // transport. The page's policy, which runs only the page's own script files, keeps other script out.
    const CallSource source{key_text, window_label_, url};
    auto responder = responder_for(id);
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
