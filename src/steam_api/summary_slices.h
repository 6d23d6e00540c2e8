#pragma once
// Player summaries for a list of any length: GetPlayerSummaries takes at most 100 ids a request.

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "steam_api/players.h"

namespace steam_api {

inline constexpr std::size_t kSummariesPerRequest = 100;

// The ids cut in order into slices of at most 100, one request after another; the players of every reply
// in reply order. The first failing request ends it with its error (nothing gathered is kept). No ids, no
// request.
[[nodiscard]] boost::asio::awaitable<std::expected<std::vector<PlayerSummary>, SteamApiError>>
player_summaries_in_slices(const Web& web, std::string key, std::vector<std::string> steam_ids);

}  // namespace steam_api
