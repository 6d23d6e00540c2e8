/*
 * Gathers the profiles of a long id list by awaiting get_player_summaries once for each slice and
 * appending the players to one vector, so the requests never overlap.
 */
#include "steam_api/summary_slices.h"

#include <algorithm>
#include <iterator>

namespace steam_api {

boost::asio::awaitable<std::expected<std::vector<PlayerSummary>, SteamApiError>> player_summaries_in_slices(
    const Web& web, std::string key, std::vector<std::string> steam_ids) {
    std::vector<PlayerSummary> players;
    for (std::size_t start = 0; start < steam_ids.size(); start += kSummariesPerRequest) {
        // With 250 ids the slices are [0,100), [100,200) and [200,250); the min keeps the last one
        // inside the list.
        const std::size_t end = std::min(steam_ids.size(), start + kSummariesPerRequest);
        // Moving the texts out leaves steam_ids at its full size, which the loop condition still
        // needs, but the used elements must not be read again.
        std::vector<std::string> slice(
            std::make_move_iterator(steam_ids.begin() + static_cast<std::ptrdiff_t>(start)),
            std::make_move_iterator(steam_ids.begin() + static_cast<std::ptrdiff_t>(end)));
        auto reply = co_await get_player_summaries(web, key, std::move(slice));
        if (!reply) {
            co_return std::unexpected(reply.error());
        }
        players.insert(players.end(), std::make_move_iterator(reply->begin()),
                       std::make_move_iterator(reply->end()));
    }
    co_return players;
}

}  // namespace steam_api
