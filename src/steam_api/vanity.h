#pragma once
// ResolveVanityURL: a profile's custom URL name to its SteamID64.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "steam_api/error.h"
#include "steam_api/web.h"

namespace steam_api {

inline constexpr std::string_view kResolveVanityPath = "/ISteamUser/ResolveVanityURL/v1/";

// The reply's "response": success 1 with a steamid means the name is known.
struct VanityResponse {
    std::uint8_t success = 0;
    std::optional<std::string> steamid;

    bool operator==(const VanityResponse&) const = default;
};

// One request with the key and the name as given (an empty name is sent as ""). 401 and 403 mean the key
// was refused; a body that is not a VanityResponse is a network error.
[[nodiscard]] boost::asio::awaitable<std::expected<VanityResponse, SteamApiError>> resolve_vanity_url(
    const Web& web, std::string key, std::string vanity_name);

// Strict: "response" an object, "success" a JSON integer 0-255, "steamid" text or null or absent. Other
// keys are ignored.
[[nodiscard]] std::optional<VanityResponse> decode_vanity_response(std::string_view body);

}  // namespace steam_api
