#pragma once
// The Steam sign-in after the browser came back: the provider's confirmation of the assertion, the player's
// profile, the privacy probe and the stored user.

#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "auth/error.h"
#include "auth/openid.h"
#include "db/db.h"
#include "db/identity.h"
#include "morvaine_api/product_deps.h"

namespace auth {

// The local checks of the assertion, then one check_authentication POST to the configured provider, then
// the nonce, accepted once per process. Gives the Steam id.
[[nodiscard]] boost::asio::awaitable<std::expected<std::string, OpenIdError>> verify(
    runtime::HttpClient& http, const openid::CallbackUrl& callback, const openid::Expected& expected,
    openid::NonceLedger& nonces);

// True only when GetOwnedGames answers 2xx with a response that has no game count; every failure is false.
[[nodiscard]] boost::asio::awaitable<bool> library_is_private(const steam_api::Web& web, runtime::Secret key,
                                                              std::string steam_id);

// Looks the user up with the stored key, probes the privacy of their games and replaces the stored user.
[[nodiscard]] boost::asio::awaitable<std::expected<db::User, AuthError>> complete_sign_in(
    db::Db& db, const morvaine_api::ProductDeps& deps, std::string steam_id);

}  // namespace auth
