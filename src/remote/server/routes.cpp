/*
 * Answers the plain HTTP requests of televisions: a parsed request head goes in and the bytes of a
 * whole response come out. The answer function checks the request, records that the device was
 * seen and picks a handler from a fixed table; the handlers read the current values out of the
 * server's dependencies and share one response writer. Between requests only the per-device touch
 * times are kept here, behind their own mutex in those dependencies.
 */
#include "remote/server/routes.h"

#include <chrono>

#include "remote/digest.h"
#include "remote/messages/messages.h"
#include "runtime/text/base64.h"

namespace remote::server {

std::vector<Achievement> recent_achievements(const std::vector<Achievement>& list, std::int64_t now_ms) {
    std::vector<Achievement> out;
    for (const auto& item : list) {
        // With now_ms at 1,000,000 an item unlocked at 400,000 is exactly 600,000 old and stays;
        // one at 399,999 is left out.
        if (now_ms - item.unlocked_at <= kRecentWindowMs) {
            out.push_back(item);
        }
    }
    return out;
}

std::string write_http_response(std::string_view status, std::string_view content_type,
                                std::string_view body) {
    std::string out;
    out.reserve(128 + body.size());
    out.append("HTTP/1.1 ").append(status);
    out.append("\r\nContent-Type: ").append(content_type);
    // Counts bytes, so art with zero bytes inside is announced and appended at its full length.
    out.append("\r\nContent-Length: ").append(std::to_string(body.size()));
    out.append("\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
    out.append(body);
    return out;
}

std::string tv_state_json(const TvState& state) {
    return write_tv_state(state);
}

namespace {

constexpr std::string_view kPrefix = "/v1/tv/";

std::string not_found() {
    return server::write_http_response("404 Not Found", "text/plain", "not found");
}
std::string unpaired() {
    return server::write_http_response("401 Unauthorized", "text/plain", "unpaired");
}
std::string no_art() {
    return server::write_http_response("404 Not Found", "text/plain", "no art");
}

std::int64_t wall_ms(const RemoteServerDeps& deps) {
    if (deps.options.unix_ms) {
        return deps.options.unix_ms();
    }
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : ms;
}

std::string state_route(const RemoteServerDeps& deps) {
    TvState state{RemoteHost{deps.host_id, deps.name}, deps.now_playing.borrow(), deps.lighting.borrow(),
                  deps.media.borrow(),
                  server::recent_achievements(deps.achievements.borrow(), wall_ms(deps))};
    return server::write_http_response("200 OK", "application/json", server::tv_state_json(state));
}

std::string art_route(const RemoteServerDeps& deps) {
    const auto art = deps.media_art.borrow();
    if (!art) {
        return no_art();
    }
    // The payload is what follows the first comma: "data:image/png;base64,AAAA" leaves "AAAA".
    // Missing art, a URL without a comma and a payload that does not decode all give the same 404.
    const auto comma = art->data_url.find(',');
    if (comma == std::string::npos) {
        return no_art();
    }
    const auto bytes = runtime::decode_base64(std::string_view(art->data_url).substr(comma + 1));
    if (!bytes) {
        return no_art();
    }
    // Televisions are told JPEG whatever the data URL declares; they sniff the bytes.
    return server::write_http_response("200 OK", "image/jpeg", *bytes);
}

// At most one last-seen write per device per spacing. The touches lock is held across the database
// write, so the lock order is touches, then the database.
void touch_spaced(const RemoteServerDeps& deps, const std::string& device_id) {
    auto& touches = *deps.touches;
    std::lock_guard lock(touches.mutex);
    const auto now = deps.clock->monotonic_now();
    if (const auto it = touches.last.find(device_id); it != touches.last.end()) {
        // The cast drops the fraction: 59.9 s counts as 59 and skips the write, 60.0 s lets it
        // through. A device not yet in the map is written at once.
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(now - it->second);
        if (whole < server::kTouchSpacing) {
            return;
        }
    }
    touches.last[device_id] = now;
    deps.store->touch(device_id);
}

}  // namespace

const std::vector<TvRoute>& tv_routes() {
    static const std::vector<TvRoute> kRoutes{{"/v1/tv/state", &state_route}, {"/v1/tv/art", &art_route}};
    return kRoutes;
}

std::string answer(const RequestHead& head, const RemoteServerDeps& deps) {
    if (head.method != "GET" || !head.path.starts_with(kPrefix)) {
        return not_found();
    }
    if (!head.bearer) {
        return unpaired();
    }
    // The store is searched by the SHA-256 hex of the token, not by the token itself.
    const auto device = deps.store->find(sha256_hex(*head.bearer));
    if (!device) {
        return unpaired();
    }
    // Comes before the route is matched, so an authorised request for an unknown path also counts
    // as a sighting.
    touch_spaced(deps, *device);
    // Without a '?' find gives npos and substr keeps the whole path; "/v1/tv/art?v=3" becomes
    // "/v1/tv/art".
    const std::string_view path = std::string_view(head.path).substr(0, head.path.find('?'));
    for (const auto& route : tv_routes()) {
        if (route.path == path) {
            return route.answer(deps);
        }
    }
    return not_found();
}

}  // namespace remote::server
