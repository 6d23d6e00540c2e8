#pragma once
// Routes for fake peers read from JSON, so an end-to-end run can script a peer without compiling a test:
//   {"STEAM_API": [{"method": "GET", "path": "/ISteamUser/GetFriendList/v1/", "status": 200,
//                   "headers": {"content-type": "application/json"}, "body": {...} or "text",
//                   "delay_ms": 0}], "PRODUCT_API": [...]}
// A route with "store_items": {"440": {"appid": 440, ...}, ...} in place of a body answers like the store's
// GetItems: the items of the app ids its request names, in request order.
// Keys are endpoint names of the endpoints table; a JSON body is sent as compact JSON text.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/http/endpoints.h"
#include "support/fake_http_server.h"

namespace test_support {

struct ScriptedRoute {
    std::string method;
    std::string path;
    FakeResponse response;
    std::optional<std::map<std::uint32_t, std::string>> store_items = {};
};

struct ScriptedPeer {
    runtime::Endpoint endpoint;
    std::vector<ScriptedRoute> routes;
};

// The peers of a route file, or an error text naming what is wrong (unknown endpoint, missing path, ...).
[[nodiscard]] std::optional<std::vector<ScriptedPeer>> parse_scripted_routes(std::string_view json_text,
                                                                             std::string& error);

// Registers the peer's routes on `server`; every request of a route gets the same canned reply.
void install_routes(FakeHttpServer& server, const ScriptedPeer& peer);

}  // namespace test_support
