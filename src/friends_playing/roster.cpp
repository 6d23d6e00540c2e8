/*
 * Finds the people of a scope and works out which of them are in a game now. A presence call
 * resolves the scope to ids, reads the key, asks Steam for the summaries and keeps those that name
 * a numeric app; the first failure ends the chain and goes up as a FriendsPlayingError. No state
 * is kept between calls, so each one reads the database and the key source again.
 */
#include "friends_playing/roster.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "db/identity.h"
#include "group/store.h"
#include "runtime/text/decimal.h"
#include "steam_api/summary_slices.h"

namespace friends_playing {
namespace {

boost::asio::awaitable<std::expected<std::vector<std::string>, FriendsPlayingError>> friend_ids(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key_source) {
    // The result has two layers: the outer failure is the database's, an empty inner value means
    // nobody is signed in. Both are settled before the key is asked for, so a signed-out user gets
    // NotSignedIn even when no key is stored.
    auto user = db::read_user(db);
    if (!user) {
        co_return std::unexpected(FriendsPlayingError(std::move(user.error())));
    }
    if (!*user) {
        co_return std::unexpected(FriendsPlayingError(NotSignedIn{}));
    }
    auto key = co_await api_key(api_key_source);
    if (!key) {
        co_return std::unexpected(std::move(key.error()));
    }
    auto friends = co_await steam_api::get_friend_list(web, key->reveal(), (*user)->steam_id);
    if (!friends) {
        co_return std::unexpected(FriendsPlayingError(friends.error()));
    }
    std::vector<std::string> ids;
    ids.reserve(friends->size());
    for (auto& f : *friends) {
        ids.push_back(std::move(f.steamid));
    }
    co_return ids;
}

// Needs no key and no request, so it is not a coroutine. A group without members gives an empty
// list, not an error.
std::expected<std::vector<std::string>, FriendsPlayingError> group_ids(db::Db& db) {
    auto members = group::members(db);
    if (!members) {
        return std::unexpected(FriendsPlayingError(std::move(members.error())));
    }
    std::vector<std::string> ids;
    ids.reserve(members->size());
    for (auto& member : *members) {
        ids.push_back(std::move(member.steam_id));
    }
    return ids;
}

}  // namespace

std::optional<FriendsPlayingScope> parse_scope(std::string_view text) {
    if (text == "group") {
        return FriendsPlayingScope::group;
    }
    if (text == "friends") {
        return FriendsPlayingScope::friends;
    }
    return std::nullopt;
}

std::string_view to_string(FriendsPlayingScope scope) {
    // Any value other than group reads as "friends", so a third scope would need its own case here
    // and in parse_scope.
    return scope == FriendsPlayingScope::group ? "group" : "friends";
}

boost::asio::awaitable<std::expected<std::vector<std::string>, FriendsPlayingError>> member_ids(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key, FriendsPlayingScope scope) {
    std::expected<std::vector<std::string>, FriendsPlayingError> ids;
    if (scope == FriendsPlayingScope::friends) {
        ids = co_await friend_ids(db, web, api_key);
    } else {
        ids = group_ids(db);
    }
    if (ids) {
        // Sorting must come first because unique drops only neighbouring repeats: "20", "100",
        // "20" sorts by bytes to "100", "20", "20" and ends as "100", "20". An error skips this
        // step and is returned unchanged.
        std::ranges::stable_sort(*ids);
        const auto repeats = std::ranges::unique(*ids);
        ids->erase(repeats.begin(), repeats.end());
    }
    co_return ids;
}

boost::asio::awaitable<std::expected<runtime::Secret, FriendsPlayingError>> api_key(
    const library::ApiKeySource& source) {
    auto key = co_await source();
    if (!key) {
        co_return std::unexpected(FriendsPlayingError(KeyStoreFailure{key.error().message()}));
    }
    if (!*key) {
        co_return std::unexpected(FriendsPlayingError(NoApiKey{}));
    }
    // The first star opens the expected and the second the optional, both checked above; the
    // secret is moved out, not copied.
    co_return std::move(**key);
}

boost::asio::awaitable<std::expected<std::vector<steam_api::PlayerSummary>, FriendsPlayingError>>
player_summaries(const steam_api::Web& web, const runtime::Secret& key, std::vector<std::string> steam_ids) {
    auto players = co_await steam_api::player_summaries_in_slices(web, key.reveal(), std::move(steam_ids));
    if (!players) {
        co_return std::unexpected(FriendsPlayingError(players.error()));
    }
    co_return std::move(*players);
}

std::vector<PresenceEntry> in_game_apps(const std::vector<steam_api::PlayerSummary>& summaries) {
    std::vector<PresenceEntry> entries;
    for (const auto& s : summaries) {
        if (!s.gameid) {
            continue;
        }
        // A gameid that does not fit a u32 drops the player without an error: "440" gives app 440,
        // while "4294967296" is one too large and gives no entry.
        if (const auto app_id = runtime::parse_decimal<std::uint32_t>(*s.gameid)) {
            entries.push_back(PresenceEntry{s.steamid, *app_id});
        }
    }
    return entries;
}

boost::asio::awaitable<std::expected<std::vector<PresenceEntry>, FriendsPlayingError>> presence(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key_source,
    FriendsPlayingScope scope) {
    auto ids = co_await member_ids(db, web, api_key_source, scope);
    if (!ids) {
        co_return std::unexpected(std::move(ids.error()));
    }
    // Checked before the key is read, so an empty group is answered even with no key stored. The
    // friends scope has already needed the key inside member_ids and reads it a second time below.
    if (ids->empty()) {
        co_return std::vector<PresenceEntry>{};
    }
    auto key = co_await api_key(api_key_source);
    if (!key) {
        co_return std::unexpected(std::move(key.error()));
    }
    auto summaries = co_await player_summaries(web, *key, std::move(*ids));
    if (!summaries) {
        co_return std::unexpected(std::move(summaries.error()));
    }
    co_return in_game_apps(*summaries);
}

nlohmann::ordered_json to_json(const std::vector<PresenceEntry>& entries) {
    // Made an array explicitly so that no entries gives [] and not null.
    auto out = nlohmann::ordered_json::array();
    for (const auto& e : entries) {
        nlohmann::ordered_json o;
        o["steam_id"] = e.steam_id;
        o["app_id"] = e.app_id;
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace friends_playing
