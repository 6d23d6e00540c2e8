#pragma once
// The scripts the framework puts into the page of the window "main" before any of the page's own code runs.

#include <QString>
#include <string_view>

namespace framework {

// Defines window.__LUMENHAVEN_IPC__ (invoke, listen, convertFileSrc: page_scripts/bridge.js) over the web
// channel, with the invoke key baked in as a JSON string literal. `web_channel_source` is the web channel's
// client library.
[[nodiscard]] QString ipc_script(std::string_view invoke_key, const QString& web_channel_source);

// Hands link clicks meant for a new window (target "_blank", or Ctrl/Shift held) with an http, https,
// mailto or tel address to the system opener; every other click stays with the page (page_scripts/opener.js).
[[nodiscard]] QString opener_script();

}  // namespace framework
