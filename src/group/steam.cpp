/*
 * Wraps the key source and the sliced summary request so that their failures arrive as GroupError,
 * which callers can pass on unchanged.
 */
#include "group/steam.h"

#include "steam_api/summary_slices.h"

namespace group {

boost::asio::awaitable<std::expected<runtime::Secret, GroupError>> api_key(
    const library::ApiKeySource& source) {
    auto key = co_await source();
    if (!key) {
        co_return std::unexpected(GroupError(KeyStoreFailure{key.error().message()}));
    }
    // The outer layer, checked above, is a failed read; an empty inner value means the read worked
    // but there is no key.
    if (!*key) {
        co_return std::unexpected(GroupError(NoApiKey{}));
    }
    co_return std::move(**key);
}

boost::asio::awaitable<std::expected<std::vector<steam_api::PlayerSummary>, GroupError>> player_summaries(
    const steam_api::Web& web, const runtime::Secret& key, std::vector<std::string> steam_ids) {
    auto players = co_await steam_api::player_summaries_in_slices(web, key.reveal(), std::move(steam_ids));
    if (!players) {
        co_return std::unexpected(GroupError(players.error()));
    }
    co_return std::move(*players);
}

}  // namespace group
