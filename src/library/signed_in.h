#pragma once
// The Library tab's view: the signed-in user's owned games, with first-seen
// dates seeded on every success.

#include <expected>

#include <boost/asio/awaitable.hpp>

#include "library/owned_games.h"

namespace library {

// NotSignedIn without a stored user. After a successful answer, from whichever
// source, the app ids are seeded into game_first_seen; a seeding failure is
// dropped.
[[nodiscard]] boost::asio::awaitable<std::expected<OwnedLibrary, LibraryError>> signed_in_library(
    db::Db& db, const steam_api::Web& web, const ApiKeySource& api_key, bool force_refresh);

}  // namespace library
