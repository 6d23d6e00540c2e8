#pragma once
// The television routes under "/v1/tv/": one plain HTTP request per connection, authorised by a device
// token, answered from the server's watches. The bytes in and out; the socket side is in connection.cpp.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "remote/messages/types.h"
#include "remote/remote.h"
#include "remote/server/head.h"

namespace remote::server {

// Items of `list` unlocked at most ten minutes before `now_ms` (a later date also counts), in list order.
[[nodiscard]] std::vector<Achievement> recent_achievements(const std::vector<Achievement>& list,
                                                           std::int64_t now_ms);
inline constexpr std::int64_t kRecentWindowMs = 600'000;

// A complete HTTP/1.1 response with exactly these headers: Content-Type, Content-Length, Cache-Control
// no-store, Connection close.
[[nodiscard]] std::string write_http_response(std::string_view status, std::string_view content_type,
                                              std::string_view body);
[[nodiscard]] std::string tv_state_json(const TvState& state);

// The HTTP routes write a device's last-seen time at most this often.
inline constexpr std::chrono::seconds kTouchSpacing{60};

// The paths under the prefix, matched exactly after the query is cut.
struct TvRoute {
    std::string_view path;
    std::string (*answer)(const RemoteServerDeps& deps);
};
[[nodiscard]] const std::vector<TvRoute>& tv_routes();

// The whole response to one plain request: method and prefix first (404), then the token (401), the
// last-seen update, then the route.
[[nodiscard]] std::string answer(const RequestHead& head, const RemoteServerDeps& deps);

}  // namespace remote::server
