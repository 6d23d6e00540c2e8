#pragma once
// What the group's commands ask of Steam: the Web API key and the player summaries of a list of ids.

#include <expected>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "group/error.h"
#include "library/owned_games.h"
#include "runtime/crypto/secret.h"
#include "steam_api/players.h"

namespace group {

// The stored key; NoApiKey when there is none, KeyStoreFailure when the store could not be read.
[[nodiscard]] boost::asio::awaitable<std::expected<runtime::Secret, GroupError>> api_key(
    const library::ApiKeySource& source);

// Summaries in slices of at most 100 ids, one request after another; the first failure ends it.
[[nodiscard]] boost::asio::awaitable<std::expected<std::vector<steam_api::PlayerSummary>, GroupError>>
player_summaries(const steam_api::Web& web, const runtime::Secret& key, std::vector<std::string> steam_ids);

}  // namespace group
