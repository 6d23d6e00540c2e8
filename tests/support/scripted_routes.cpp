/*
 * Turns a JSON route file into handlers on a FakeHttpServer, in two steps. parse_scripted_routes
 * checks the whole text and builds one ScriptedPeer for each endpoint key, passing every list item
 * to parse_route; the first mistake ends the parse with an error text and no peers. install_routes
 * then registers the routes of a single peer, so the caller decides which server stands for which
 * endpoint. The handlers hold copies of their replies, so the parsed peers need not outlive that
 * call.
 */
#include "support/scripted_routes.h"

#include "runtime/text/decimal.h"
#include "runtime/text/json.h"
#include "support/fake_steam.h"

namespace test_support {
namespace {

// Tries the enum values from 0 to kEndpointCount - 1 in turn, so it relies on the endpoints being
// numbered without gaps. The name must match exactly, including case.
std::optional<runtime::Endpoint> endpoint_named(std::string_view name) {
    for (std::size_t i = 0; i < runtime::kEndpointCount; ++i) {
        const auto endpoint = static_cast<runtime::Endpoint>(i);
        if (runtime::endpoint_name(endpoint) == name) {
            return endpoint;
        }
    }
    return std::nullopt;
}

// Checks one item field by field and stops at the first bad one. Once "path" is known, each error
// text names it, so the faulty route can be found in a long file.
std::optional<ScriptedRoute> parse_route(const nlohmann::json& item, std::string& error) {
    if (!item.is_object() || !item.contains("path") || !item["path"].is_string()) {
        error = "a route needs a \"path\" text";
        return std::nullopt;
    }
    ScriptedRoute route{.method = item.value("method", std::string("GET")),
                        .path = item["path"].get<std::string>(),
                        .response = {}};
    // A missing status becomes 200. The bounds are inclusive: 100 and 599 pass, 99 and 600 are
    // refused.
    const auto status = runtime::json::as_integer<unsigned>(item.value("status", nlohmann::json(200)));
    if (!status || *status < 100 || *status > 599) {
        error = "route " + route.path + ": \"status\" must be an HTTP status";
        return std::nullopt;
    }
    route.response.status = *status;
    if (item.contains("headers")) {
        if (!item["headers"].is_object()) {
            error = "route " + route.path + ": \"headers\" must be an object";
            return std::nullopt;
        }
        // A header value that is not text is sent as its JSON text, so the number 5 becomes "5"
        // and true becomes "true".
        for (const auto& [name, value] : item["headers"].items()) {
            route.response.headers.emplace_back(name,
                                                value.is_string() ? value.get<std::string>() : value.dump());
        }
    }
    if (item.contains("body")) {
        // A text body goes out without its JSON quotes; any other kind of value is sent as JSON.
        const auto& body = item["body"];
        route.response.body = body.is_string() ? body.get<std::string>() : runtime::json::dump(body);
    }
    if (item.contains("store_items")) {
        if (!item["store_items"].is_object()) {
            error = "route " + route.path + ": \"store_items\" must map app ids to items";
            return std::nullopt;
        }
        // Sets the optional even when the object is empty, because install_routes goes by its
        // presence: {} still gives a store route.
        route.store_items.emplace();
        for (const auto& [id, store_item] : item["store_items"].items()) {
            // JSON keys are text, so the app id has to be parsed: "440" becomes the map key 440,
            // while "abc" is refused.
            const auto app_id = runtime::parse_decimal<std::uint32_t>(id);
            if (!app_id || !store_item.is_object()) {
                error = "route " + route.path + ": store item " + id + " needs a numeric key and an object";
                return std::nullopt;
            }
            (*route.store_items)[*app_id] = runtime::json::dump(store_item);
        }
    }
    const auto delay = runtime::json::as_integer<unsigned>(item.value("delay_ms", nlohmann::json(0)));
    if (!delay) {
        error = "route " + route.path + ": \"delay_ms\" must be a whole number";
        return std::nullopt;
    }
    route.response.delay = std::chrono::milliseconds(*delay);
    return route;
}

}  // namespace

std::optional<std::vector<ScriptedPeer>> parse_scripted_routes(std::string_view json_text,
                                                               std::string& error) {
    const auto root = runtime::json::parse(json_text);
    if (!root || !root->is_object()) {
        error = "the route file must be one JSON object without repeated keys";
        return std::nullopt;
    }
    std::vector<ScriptedPeer> peers;
    for (const auto& [name, routes] : root->items()) {
        const auto endpoint = endpoint_named(name);
        if (!endpoint) {
            error = "unknown endpoint " + name;
            return std::nullopt;
        }
        if (!routes.is_array()) {
            error = "the routes of " + name + " must be a list";
            return std::nullopt;
        }
        ScriptedPeer peer{.endpoint = *endpoint, .routes = {}};
        for (const auto& item : routes) {
            auto route = parse_route(item, error);
            if (!route) {
                // parse_route has already filled `error`.
                return std::nullopt;
            }
            peer.routes.push_back(std::move(*route));
        }
        peers.push_back(std::move(peer));
    }
    return peers;
}

void install_routes(FakeHttpServer& server, const ScriptedPeer& peer) {
    for (const auto& route : peer.routes) {
        // Store items win over a scripted body: the handler replaces the body and keeps the
        // route's status, headers and delay.
        if (route.store_items) {
            server.route(
                route.method, route.path,
                [response = route.response, items = *route.store_items](const RecordedRequest& request) {
                    // The captured reply is const and serves every later request too, so the body
                    // is set on a copy.
                    FakeResponse reply = response;
                    reply.body = store_items_body(items, request.target);
                    return reply;
                });
            continue;
        }
        server.route(route.method, route.path,
                     [response = route.response](const RecordedRequest&) { return response; });
    }
}

}  // namespace test_support
