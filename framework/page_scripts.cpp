#include "framework/page_scripts.h"

#include <nlohmann/json.hpp>

namespace framework {
namespace {

// The page side of the bridge. The protocol with framework::Bridge:
//   bridge.invoke(key, id, command, kind, payload, doc): kind "json" with JSON text, or "bytes" with base64;
//   bridge.piece(doc, id, text): a leading part of call `id`'s answer, kept until the rest comes;
//   bridge.resolved(doc, id, ok, json): settles call `id` with the parsed JSON of its pieces and `json`
//   joined (resolve when ok, else reject);
//   bridge.event(name, json): delivers an event's parsed payload to the page's handlers for `name`.
// listen(name, handler) registers through "plugin:event|listen" (so the permission table applies) and
// resolves to an unlisten function. The key stays inside this closure.
// `doc` is drawn anew for each document, which numbers its calls from 1: answers carry it back, so an answer
// still owed to an earlier document of this window never settles a call of this one.
constexpr const char* kIpcShim = R"JS(
  let bridge = null;
  const waiting = [];
  const pending = new Map();
  const pieces = new Map();
  const listeners = new Map();
  let nextId = 1;
  const DOC = Array.from(crypto.getRandomValues(new Uint8Array(16)),
                         (b) => b.toString(16).padStart(2, '0')).join('');

  function parse(text) {
    try { return JSON.parse(text); } catch (e) { return text; }
  }
  function toBase64(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }
  function encode(args) {
    if (args instanceof ArrayBuffer) args = new Uint8Array(args);
    if (ArrayBuffer.isView(args)) {
      return ['bytes', toBase64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength))];
    }
    return ['json', JSON.stringify(args === undefined ? {} : args)];
  }
  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      let payload;
      try { payload = encode(args); } catch (e) { reject(String(e)); return; }
      const id = nextId++;
      pending.set(id, { resolve, reject });
      const send = () => bridge.invoke(KEY, id, String(command), payload[0], payload[1], DOC);
      if (bridge) send(); else waiting.push(send);
    });
  }
  function listen(event, handler) {
    return invoke('plugin:event|listen', { event: String(event) }).then((eventId) => {
      listeners.set(eventId, { event: String(event), handler });
      return () => {
        if (listeners.delete(eventId)) {
          invoke('plugin:event|unlisten', { event: String(event), eventId }).catch(() => {});
        }
      };
    });
  }
  function convertFileSrc(path) {
    return 'asset://localhost/' + encodeURIComponent(path);
  }

  new QWebChannel(qt.webChannelTransport, (channel) => {
    bridge = channel.objects.bridge;
    bridge.piece.connect((doc, id, text) => {
      if (doc !== DOC) return;
      const parts = pieces.get(id);
      if (parts) parts.push(text);
      else pieces.set(id, [text]);
    });
    bridge.resolved.connect((doc, id, ok, json) => {
      if (doc !== DOC) return;
      const parts = pieces.get(id);
      if (parts) {
        pieces.delete(id);
        parts.push(json);
        json = parts.join('');
      }
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      (ok ? call.resolve : call.reject)(parse(json));
    });
    bridge.event.connect((name, json) => {
      const payload = parse(json);
      for (const entry of Array.from(listeners.values())) {
        if (entry.event === name) {
          try { entry.handler(payload); } catch (e) { console.error(e); }
        }
      }
    });
    for (const send of waiting.splice(0)) send();
  });

  Object.defineProperty(window, '__LUMENHAVEN_IPC__', {
    value: Object.freeze({ invoke, listen, convertFileSrc }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
  // The page connects the global at once when it exists; this tells a page that looked before it did.
  window.dispatchEvent(new Event('lumenhaven:ipc-ready'));
)JS";

constexpr const char* kOpenerScript = R"JS((function () {
  'use strict';
  const ipc = window.__LUMENHAVEN_IPC__;
  if (!ipc) return;
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  // Bubble phase on window: every handler of the page has run first and may have taken the click.
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const start = event.target instanceof Element ? event.target : null;
    const link = start ? start.closest('a[href], area[href]') : null;
    if (!link) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try { url = new URL(link.href, window.location.href); } catch (e) { return; }
    if (!schemes.includes(url.protocol)) return;
    event.preventDefault();
    ipc.invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
  });
})();
)JS";

}  // namespace

QString ipc_script(std::string_view invoke_key, const QString& web_channel_source) {
    // dump() escapes quotes, backslashes and control characters, so the key can never end the literal.
    const std::string key_literal = nlohmann::json(std::string(invoke_key)).dump();
    QString script = QStringLiteral("(function () {\n'use strict';\nconst KEY = ");
    script += QString::fromStdString(key_literal);
    script += QStringLiteral(";\n");
    // The web channel's client library stays inside this closure, invisible to the page.
    script += web_channel_source;
    script += QString::fromUtf8(kIpcShim);
    script += QStringLiteral("})();\n");
    return script;
}

QString opener_script() {
    return QString::fromUtf8(kOpenerScript);
}

}  // namespace framework
