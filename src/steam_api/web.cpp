/*
 * Sends one GET and sorts the outcome into a transport error, a refused key, another bad status or
 * a body. The special statuses are tested before the general range, and the StatusRule only
 * changes what 401 and 403 mean.
 */
#include "steam_api/web.h"

#include "runtime/text/json.h"

namespace steam_api {

boost::asio::awaitable<std::expected<Body, SteamApiError>> get(
    const Web& web, runtime::Endpoint endpoint, std::string_view path,
    std::span<const runtime::url::QueryParam> query, StatusRule rule) {
    runtime::HttpRequest request(runtime::url::with_query(web.endpoints.url(endpoint, path), query));
    auto reply = co_await web.http.send(std::move(request));
    if (!reply) {
        co_return std::unexpected(SteamApiError::http(reply.error()));
    }
    const std::uint16_t status = reply->status;
    // Has to come before the range check, which would turn this 401 into a status error.
    if (status == 401 && rule == StatusRule::friend_list) {
        co_return Body{};
    }
    // Under no_key neither half matches, so a 403 falls through and becomes status(403).
    if ((status == 401 && rule == StatusRule::key_401_403) || (status == 403 && rule != StatusRule::no_key)) {
        co_return std::unexpected(SteamApiError::invalid_key());
    }
    if (status < 200 || status > 299) {
        co_return std::unexpected(SteamApiError::status(status));
    }
    co_return Body{std::move(reply->body)};
}

std::optional<nlohmann::json> parse_reply(std::string_view body,
                                          std::initializer_list<std::string_view> listed) {
    // The span points into the caller's initializer list, so it is good only for the duration of
    // this call.
    return runtime::json::parse_refusing_repeats_of(body, std::span(listed.begin(), listed.size()));
}

}  // namespace steam_api
