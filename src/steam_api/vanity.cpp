/*
 * Asks Steam which account a custom URL name belongs to. resolve_vanity_url sends the request
 * through get and hands the body to decode_vanity_response, which checks only the reply's shape.
 * An unknown name is therefore no error here: the caller has to look at success and steamid.
 */
#include "steam_api/vanity.h"

#include "runtime/text/json.h"
#include "steam_api/decode.h"

namespace steam_api {

std::optional<VanityResponse> decode_vanity_response(std::string_view body) {
    const auto root = parse_reply(body, {"response", "success", "steamid"});
    if (!root || !root->is_object()) {
        return std::nullopt;
    }
    const auto response = root->find("response");
    if (response == root->end() || !response->is_object()) {
        return std::nullopt;
    }
    const auto success = decode::integer<std::uint8_t>(*response, "success");
    const auto steamid = decode::nullable_text(*response, "steamid");
    if (!success.ok || !steamid.ok) {
        return std::nullopt;
    }
    return VanityResponse{success.value, steamid.value};
}

boost::asio::awaitable<std::expected<VanityResponse, SteamApiError>> resolve_vanity_url(
    const Web& web, std::string key, std::string vanity_name) {
    // The key and the name were taken by value, so they live in the coroutine frame for as long as
    // the request is awaited.
    const runtime::url::QueryParam query[] = {{"key", key}, {"vanityurl", vanity_name}};
    auto body =
        co_await get(web, runtime::Endpoint::steam_api, kResolveVanityPath, query, StatusRule::key_401_403);
    if (!body) {
        co_return std::unexpected(body.error());
    }
    // Under key_401_403 get gives a body only for a 2xx status, so a decoding failure here
    // concerns a reply that Steam marked as successful.
    auto decoded = decode_vanity_response(body->value_or(""));
    if (!decoded) {
        co_return std::unexpected(SteamApiError::http());
    }
    co_return std::move(*decoded);
}

}  // namespace steam_api
