#pragma once
// The signed-in Steam user: built from the player's profile, stored as the single row of table user, written
// as JSON for the page; the sign-out that forgets it; and the small GetOwnedGames reading that decides
// whether the user's game details are private.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include "auth/error.h"
#include "db/db.h"
#include "db/identity.h"
#include "keychain/async_key_store.h"
#include "morvaine_api/api_key.h"
#include "runtime/async/clock.h"
#include "steam_api/players.h"

namespace auth {

[[nodiscard]] db::User build_user(const steam_api::PlayerSummary& player, bool game_details_private,
                                  const runtime::Clock& clock);

// Replaces the stored user in one transaction: when the insert fails the previous user stays.
[[nodiscard]] std::expected<void, db::DbError> save_user(db::Db& db, const db::User& user);

// {"steam_id","persona_name","avatar_url","game_details_private","created_at"}: the page's user.
[[nodiscard]] nlohmann::ordered_json user_json(const db::User& user);
// user_json as compact text.
[[nodiscard]] std::string serialize(const db::User& user);

// The GetOwnedGames reply as far as the privacy check reads it.
struct OwnedGamesResponse {
    std::optional<std::uint32_t> game_count;  // absent or null: none
};
// None for anything that is not {"response": {...}} with a valid game_count, a repeated "response" or
// "game_count", or text after the value.
[[nodiscard]] std::optional<OwnedGamesResponse> decode_owned_games_response(std::string_view body);

// Deletes the stored user; then, only when that worked and `forget_api_key` is set, the stored key.
[[nodiscard]] boost::asio::awaitable<std::expected<void, AuthError>> sign_out(
    db::Db& db, const keychain::AsyncKeyStore& keys, morvaine_api::ApiKeyCache& cache, bool forget_api_key);

}  // namespace auth
