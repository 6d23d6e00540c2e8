/*
 * Joins the stored user, the owned games and the first-seen table into one call. The user is read
 * first, since the Steam id selects both the cache rows and the request. Seeding follows only a
 * successful list, and its outcome never changes the result.
 */
#include "library/signed_in.h"

#include "db/identity.h"
#include "library/first_seen.h"

namespace library {

boost::asio::awaitable<std::expected<OwnedLibrary, LibraryError>> signed_in_library(
    db::Db& db, const steam_api::Web& web, const ApiKeySource& api_key, bool force_refresh) {
    auto user = db::read_user(db);
    if (!user) {
        co_return std::unexpected(LibraryError(std::move(user.error())));
    }
    if (!*user) {
        co_return std::unexpected(LibraryError(NotSignedIn{}));
    }
    auto result = co_await owned_games(db, web, api_key, (*user)->steam_id, force_refresh);
    if (result) {
        // A stale or cached list is seeded too, so ids missed by an earlier failed seeding are
        // added by a later call.
        std::vector<std::uint32_t> ids;
        ids.reserve(result->games.size());
        for (const auto& game : result->games) {
            ids.push_back(game.app_id);
        }
        (void)seed_first_seen(db, ids);  // a failure leaves the table as it was and is not reported
    }
    co_return result;
}

}  // namespace library
