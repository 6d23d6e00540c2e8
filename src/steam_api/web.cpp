#include "steam_api/web.h"

#include <algorithm>
#include <set>
#include <vector>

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
    if (status == 401 && rule == StatusRule::friend_list) {
        co_return Body{};
    }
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
    std::vector<std::set<std::string>> open_objects;
    bool repeated = false;
    const nlohmann::json::parser_callback_t callback = [&](int, nlohmann::json::parse_event_t event,
                                                           nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) {
            open_objects.emplace_back();
        } else if (event == Event::object_end) {
            if (!open_objects.empty()) {
                open_objects.pop_back();
            }
        } else if (event == Event::key && !open_objects.empty()) {
            const auto& key = parsed.get_ref<const std::string&>();
            if (!open_objects.back().insert(key).second && std::ranges::find(listed, key) != listed.end()) {
                repeated = true;
            }
        }
        return true;
    };
    nlohmann::json value =
        nlohmann::json::parse(body.begin(), body.end(), callback, /*allow_exceptions=*/false);
    if (value.is_discarded() || repeated) {
        return std::nullopt;
    }
    return value;
}

}  // namespace steam_api
