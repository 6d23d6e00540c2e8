#pragma once
// The two Steam Web API methods shared across the program: player profiles and
// friend lists.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "steam_api/error.h"
#include "steam_api/web.h"

namespace steam_api {

struct PlayerSummary {
    std::string steamid;
    std::string personaname;
    std::string avatarfull;
    std::uint8_t communityvisibilitystate = 0;
    std::uint8_t profilestate = 0;
    std::optional<std::string> gameid;
    std::optional<std::string> gameextrainfo;
    std::optional<std::string> loccountrycode;

    bool operator==(const PlayerSummary&) const = default;
};

struct Friend {
    std::string steamid;
    std::string relationship;
    std::uint64_t friend_since = 0;

    bool operator==(const Friend&) const = default;
};

inline constexpr std::string_view kPlayerSummariesPath = "/ISteamUser/GetPlayerSummaries/v2/";
inline constexpr std::string_view kFriendListPath = "/ISteamUser/GetFriendList/v1/";

// The profiles of `steam_ids` in one request (the list is not split), in reply
// order; unknown ids are simply missing. 401 and 403 mean the key was refused.
[[nodiscard]] boost::asio::awaitable<std::expected<std::vector<PlayerSummary>, SteamApiError>>
get_player_summaries(const Web& web, std::string key, std::vector<std::string> steam_ids);

// The friends of one user in reply order. 401 (the list is private) is an empty
// list; 403 means the key was refused.
[[nodiscard]] boost::asio::awaitable<std::expected<std::vector<Friend>, SteamApiError>> get_friend_list(
    const Web& web, std::string key, std::string steam_id);

// The reply decoders, separate from the transport.
[[nodiscard]] std::optional<std::vector<PlayerSummary>> decode_player_summaries(std::string_view body);
[[nodiscard]] std::optional<std::vector<Friend>> decode_friend_list(std::string_view body);

}  // namespace steam_api
