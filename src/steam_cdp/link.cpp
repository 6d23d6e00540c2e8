/*
 * Finds the Steam client's shared context over HTTP and runs a script in it. evaluate awaits
 * find_target, which fetches the list and lets target_from_list choose the URL, then passes that
 * URL to evaluate_over_websocket. An unreachable endpoint, an unreadable list and a missing target
 * all end as the same empty result, which evaluate reports as NotConnected.
 */
#include "steam_cdp/link.h"

#include "runtime/http/http_client.h"
#include "runtime/http/url.h"
#include "runtime/text/json.h"

namespace steam_cdp {

std::optional<std::string> target_from_list(std::string_view body) {
    // A repeated key does not refuse the list; its last value counts.
    const auto list = runtime::json::parse(body, runtime::json::Duplicates::keep_last);
    if (!list || !list->is_array()) {
        return std::nullopt;
    }
    for (const auto& element : *list) {
        if (!element.is_object()) {
            continue;
        }
        const auto title = element.find("title");
        // An element without a text title is skipped, so it cannot hide a target that comes later.
        if (title == element.end() || !title->is_string() || *title != "SharedJSContext") {
            continue;
        }
        // Only the first such target counts, whether or not it carries a URL.
        const auto url = element.find("webSocketDebuggerUrl");
        if (url == element.end() || !url->is_string()) {
            return std::nullopt;
        }
        return url->get<std::string>();
    }
    return std::nullopt;
}

boost::asio::awaitable<std::optional<std::string>> find_target(const Link& link) {
    runtime::HttpRequest request(runtime::url::join(link.endpoint_base, "json"));
    request.timeout = link.request_limit;
    request.suppressed_headers = {"User-Agent"};
    const auto response = co_await link.http.send(std::move(request));
    // Any status will do: the list is read from whatever body came back.
    if (!response) {
        co_return std::nullopt;
    }
    co_return target_from_list(response->body);
}

boost::asio::awaitable<std::expected<nlohmann::json, SteamCdpError>> evaluate(const Link& link,
                                                                              std::string script) {
    auto url = co_await find_target(link);
    if (!url) {
        co_return std::unexpected(SteamCdpError{SteamCdpError::Kind::NotConnected});
    }
    // The exchange has its own limit, separate from that of the list request: with both at 5
    // seconds, one evaluation can take about 10.
    co_return co_await evaluate_over_websocket(std::move(*url), std::move(script), link.exchange_limit);
}

}  // namespace steam_cdp
