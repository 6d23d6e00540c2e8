/*
 * Turns a returned browser callback into a stored user in two coroutines. verify yields a Steam id
 * once the local checks, the provider and the nonce ledger all agree. complete_sign_in takes an id
 * as given without checking it again, so the id has to come from verify. It then gathers the key,
 * the profile and the privacy flag before it touches the database, so a failure in any of those
 * leaves the stored user as it was.
 */
#include "auth/sign_in.h"

#include <array>

#include "auth/user.h"
#include "runtime/http/url.h"
#include "steam_api/players.h"

namespace auth {

namespace {

constexpr std::string_view kOwnedGamesPath = "/IPlayerService/GetOwnedGames/v1/";

}  // namespace

boost::asio::awaitable<std::expected<std::string, OpenIdError>> verify(runtime::HttpClient& http,
                                                                       const openid::CallbackUrl& callback,
                                                                       const openid::Expected& expected,
                                                                       openid::NonceLedger& nonces) {
    // These checks cost no network traffic and come first. They also establish that a nonce is
    // present, which params.at relies on further down, since it throws for a missing name.
    auto steam_id = openid::check_assertion(callback, expected);
    if (!steam_id) {
        co_return steam_id;
    }
    runtime::HttpRequest request(expected.provider.endpoint, "POST");
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.body = openid::check_authentication_body(callback.params);
    const auto reply = co_await http.send(std::move(request));
    if (!reply) {
        co_return std::unexpected(OpenIdError{OpenIdError::Kind::network, reply.error()});
    }
    if (!openid::provider_confirms(reply->status, reply->body)) {
        co_return std::unexpected(OpenIdError{OpenIdError::Kind::bad_signature});
    }
    // Recorded only once the provider confirmed it, so a forged nonce cannot block a real sign-in.
    if (!nonces.accept(callback.params.at("openid.response_nonce"))) {
        // A replayed callback gets the same kind as an unconfirmed one, so callers cannot tell the
        // two apart.
        co_return std::unexpected(OpenIdError{OpenIdError::Kind::bad_signature});
    }
    co_return steam_id;
}

boost::asio::awaitable<bool> library_is_private(const steam_api::Web& web, runtime::Secret key,
                                                std::string steam_id) {
    const std::array<runtime::url::QueryParam, 2> query{{{"key", key.reveal()}, {"steamid", steam_id}}};
    const auto body = co_await steam_api::get(web, runtime::Endpoint::steam_api, kOwnedGamesPath, query,
                                              steam_api::StatusRule::key_401_403);
    // Both layers must hold a value before **body is read. A failed probe counts as not private.
    if (!body || !*body) {
        co_return false;
    }
    const auto reply = decode_owned_games_response(**body);
    // {"response":{}} gives true; {"response":{"game_count":0}} gives false, because the optional
    // then holds a value, zero.
    co_return reply && !reply->game_count;
}

boost::asio::awaitable<std::expected<db::User, AuthError>> complete_sign_in(
    db::Db& db, const morvaine_api::ProductDeps& deps, std::string steam_id) {
    auto key = co_await morvaine_api::async_api_key(deps.key_cache);
    if (!key) {
        co_return std::unexpected(AuthError(std::move(key.error())));
    }
    // The outer layer reports a failed key lookup, the inner one that there is no key; each
    // becomes its own error.
    if (!*key) {
        co_return std::unexpected(AuthError(NoApiKey{}));
    }
    std::vector<std::string> ids{steam_id};
    auto players = co_await steam_api::get_player_summaries(deps.web, (*key)->reveal(), std::move(ids));
    if (!players) {
        co_return std::unexpected(AuthError(std::move(players.error())));
    }
    if (players->empty()) {
        co_return std::unexpected(AuthError(NoPlayer{steam_id}));
    }
    const bool hidden = co_await library_is_private(deps.web, **key, steam_id);
    const db::User user = build_user(players->front(), hidden, db.clock());
    if (auto saved = save_user(db, user); !saved) {
        co_return std::unexpected(AuthError(std::move(saved.error())));
    }
    co_return user;
}

}  // namespace auth
