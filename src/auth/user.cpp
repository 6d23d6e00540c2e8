/*
 * Keeps the signed-in user as one database row and converts it to and from the shapes around it.
 * build_user assembles the record, save_user swaps it in for the old row, and user_json and
 * serialize write it out. decode_owned_games_response is independent of the row and supplies the
 * answer that the privacy probe rests on. sign_out empties the table and may then forget the API
 * key as well.
 */
#include "auth/user.h"

#include <nlohmann/json.hpp>

#include "auth/api_key.h"
#include "db/rows.h"
#include "runtime/text/json.h"
#include "steam_api/web.h"

namespace auth {

db::User build_user(const steam_api::PlayerSummary& player, bool game_details_private,
                    const runtime::Clock& clock) {
    return db::User{player.steamid, player.personaname, player.avatarfull, game_details_private,
                    clock.unix_now()};
}

std::expected<void, db::DbError> save_user(db::Db& db, const db::User& user) {
    return db.with([&](db::Connection& c) -> std::expected<void, db::DbError> {
        // IMMEDIATE takes the write lock up front, so the replace cannot fail half way for a busy database.
        auto transaction = db::Transaction::begin(c, "BEGIN IMMEDIATE");
        if (!transaction) {
            return std::unexpected(transaction.error());
        }
        // There is no WHERE clause, so signing in as another Steam id also leaves a single row.
        if (auto deleted = c.exec("DELETE FROM user"); !deleted) {
            return deleted;
        }
        // The values bind by position and must follow the column list. The privacy flag is stored
        // as the integer 1 or 0.
        if (auto inserted = db::run_once(
                c,
                "INSERT INTO user (steam_id, persona_name, avatar_url, game_details_private, created_at) "
                "VALUES (?, ?, ?, ?, ?)",
                user.steam_id, user.persona_name, user.avatar_url,
                std::int64_t{user.game_details_private ? 1 : 0}, user.created_at);
            !inserted) {
            // Leaving before commit is what keeps the previous user: the delete above belongs to
            // the same transaction.
            return inserted;
        }
        return transaction->commit();
    });
}

nlohmann::ordered_json user_json(const db::User& user) {
    nlohmann::ordered_json out;
    // ordered_json keeps insertion order, so the order of these assignments is the key order in
    // the text.
    out["steam_id"] = user.steam_id;
    out["persona_name"] = user.persona_name;
    out["avatar_url"] = user.avatar_url;
    out["game_details_private"] = user.game_details_private;
    out["created_at"] = user.created_at;
    return out;
}

std::string serialize(const db::User& user) {
    return runtime::json::dump(user_json(user));
}

std::optional<OwnedGamesResponse> decode_owned_games_response(std::string_view body) {
    const auto value = steam_api::parse_reply(body, {"response", "game_count"});
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    const auto response = value->find("response");
    if (response == value->end() || !response->is_object()) {
        return std::nullopt;
    }
    OwnedGamesResponse out;
    const auto count = response->find("game_count");
    if (count != response->end() && !count->is_null()) {
        out.game_count = runtime::json::as_integer<std::uint32_t>(*count);
        // A count that is present but does not convert rejects the whole reply. Returning it as an
        // empty count would make library_is_private report true.
        if (!out.game_count) {
            return std::nullopt;
        }
    }
    return out;
}

boost::asio::awaitable<std::expected<void, AuthError>> sign_out(db::Db& db,
                                                                const keychain::AsyncKeyStore& keys,
                                                                morvaine_api::ApiKeyCache& cache,
                                                                bool forget_api_key) {
    const auto deleted = db.with([](db::Connection& c) { return c.exec("DELETE FROM user"); });
    if (!deleted) {
        co_return std::unexpected(AuthError(deleted.error()));
    }
    // A failure here is reported although the user row is already gone.
    if (forget_api_key) {
        const auto cleared = co_await clear_api_key(keys, cache);
        if (!cleared) {
            co_return std::unexpected(AuthError(cleared.error()));
        }
    }
    co_return std::expected<void, AuthError>{};
}

}  // namespace auth
