#pragma once
// The transport-free rules of the debugging exchange: which WebSocket URLs may be used, the request text and
// how each incoming text message is read.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "steam_cdp/error.h"

namespace steam_cdp {

// Where a debugger URL points: only ws:// on this machine's loopback names is accepted.
struct DebuggerAddress {
    std::string host;  // "127.0.0.1", "localhost" or "::1" (without brackets), as the resolver wants it
    std::string port;
    std::string host_header;  // as written in the URL, with the port when one was given
    std::string target;       // path and query, "/" when empty
};

// None for any URL but ws://127.0.0.1, ws://localhost or ws://[::1] with an optional port.
[[nodiscard]] std::optional<DebuggerAddress> debugger_address(std::string_view url);

// The one request: id 1, Runtime.evaluate with the script, keys sorted, compact.
[[nodiscard]] std::string evaluate_request(std::string_view script);

struct SkipMessage {};
// What one text message means for the exchange: not the reply (read on), the reply, or a script error.
using MessageReading = std::variant<SkipMessage, nlohmann::json, SteamCdpError>;
[[nodiscard]] MessageReading read_message(std::string_view text);

// The evaluation's value from the reply: ScriptError when it carries exception details, else
// result.result.value, null wherever a level is missing or no object.
[[nodiscard]] std::expected<nlohmann::json, SteamCdpError> reply_value(const nlohmann::json& reply);

}  // namespace steam_cdp
