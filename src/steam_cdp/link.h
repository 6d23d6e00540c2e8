#pragma once
// The debugging link to the running Steam client: its target list, the one WebSocket exchange that runs a
// script in the client's shared context, and the rules for reading what comes back. Nothing is kept
// between calls: each evaluation asks for the target list and opens its own WebSocket.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "steam_cdp/error.h"

namespace runtime {
class HttpClient;
}

namespace steam_cdp {

struct Link {
    // The process's client; the target list is asked for without a user agent.
    runtime::HttpClient& http;
    // The debugging endpoint's origin ("http://127.0.0.1:8080" unless overridden for tests).
    std::string endpoint_base;
    // Limit of the target-list request.
    std::chrono::milliseconds request_limit{5'000};
    // Limit of the WebSocket exchange, counted from the moment the target was found.
    std::chrono::milliseconds exchange_limit{5'000};
};

// The first element titled "SharedJSContext" of a target list, and its WebSocket URL when that is a string.
// None for a body that is not one JSON array.
[[nodiscard]] std::optional<std::string> target_from_list(std::string_view body);

// The WebSocket URL of the shared context, or none when the endpoint cannot be read or lists no usable one.
[[nodiscard]] boost::asio::awaitable<std::optional<std::string>> find_target(const Link& link);

// Runs `script` in the shared context: find_target, then the exchange under the link's deadline.
[[nodiscard]] boost::asio::awaitable<std::expected<nlohmann::json, SteamCdpError>> evaluate(
    const Link& link, std::string script);

// The exchange on one WebSocket, bounded by `limit` (connect, handshake, send, reads and close).
[[nodiscard]] boost::asio::awaitable<std::expected<nlohmann::json, SteamCdpError>> evaluate_over_websocket(
    std::string url, std::string script, std::chrono::milliseconds limit);

}  // namespace steam_cdp
