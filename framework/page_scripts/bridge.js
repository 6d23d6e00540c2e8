// The page side of the bridge, run inside the closure that framework::ipc_script writes around it: the
// closure binds KEY (the invoke key) and holds the web channel's client library, so neither is visible to
// the page. The protocol with framework::Bridge:
//   bridge.invoke(key, id, command, kind, payload, doc): kind "json" with JSON text, or "bytes" with base64;
//   bridge.piece(doc, id, text): a leading part of call `id`'s answer, kept until the rest comes;
//   bridge.resolved(doc, id, ok, json): settles call `id` with the parsed JSON of its pieces and `json`
//   joined (resolve when ok, else reject);
//   bridge.event(name, json): delivers an event's parsed payload to the page's handlers for `name`.
// listen(name, handler) registers through "plugin:event|listen" (so the permission table applies) and
// resolves to an unlisten function. Calls made before the channel is connected wait for it in order.
// `doc` is drawn anew for each document, which numbers its calls from 1: answers carry it back, so an answer
// still owed to an earlier document of this window never settles a call of this one.
/* global KEY, QWebChannel, qt */

let bridge = null;
const waiting = [];
const pending = new Map();
const pieces = new Map();
const listeners = new Map();
let nextId = 1;
const DOC = Array.from(crypto.getRandomValues(new Uint8Array(16)), (b) => b.toString(16).padStart(2, '0')).join('');

function parse(text) {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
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
    try {
      payload = encode(args);
    } catch (e) {
      reject(String(e));
      return;
    }
    const id = nextId++;
    pending.set(id, { resolve, reject });
    const send = () => bridge.invoke(KEY, id, String(command), payload[0], payload[1], DOC);
    if (bridge) send();
    else waiting.push(send);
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
        try {
          entry.handler(payload);
        } catch (e) {
          console.error(e);
        }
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
