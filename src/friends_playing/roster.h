#pragma once
// The people a friends-playing view looks at (the group, or the user's Steam friends) and which app each
// of them is running now.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include "db/db.h"
#include "friends_playing/error.h"
#include "library/owned_games.h"
#include "runtime/crypto/secret.h"
#include "steam_api/players.h"

namespace friends_playing {

enum class FriendsPlayingScope { group = 0, friends = 1 };

// Exactly "group" or "friends"; any other text (case, blanks, empty) is none.
[[nodiscard]] std::optional<FriendsPlayingScope> parse_scope(std::string_view text);
[[nodiscard]] std::string_view to_string(FriendsPlayingScope scope);

struct PresenceEntry {
    std::string steam_id;
    std::uint32_t app_id = 0;

    bool operator==(const PresenceEntry&) const = default;
};

// The scope's Steam ids, sorted by bytes with repeats removed. The friends scope needs the signed-in user
// and the key (a hidden friend list is empty); the group scope needs neither. The user is never added.
[[nodiscard]] boost::asio::awaitable<std::expected<std::vector<std::string>, FriendsPlayingError>> member_ids(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key, FriendsPlayingScope scope);

// The stored key; NoApiKey when there is none, KeyStoreFailure when the store could not be read.
[[nodiscard]] boost::asio::awaitable<std::expected<runtime::Secret, FriendsPlayingError>> api_key(
    const library::ApiKeySource& source);

// Summaries in slices of at most 100 ids, one request after another; the first failure ends it.
[[nodiscard]] boost::asio::awaitable<
    std::expected<std::vector<steam_api::PlayerSummary>, FriendsPlayingError>>
player_summaries(const steam_api::Web& web, const runtime::Secret& key, std::vector<std::string> steam_ids);

// (steamid, app id) of each summary whose gameid is a u32 decimal ("+" allowed), in summary order.
[[nodiscard]] std::vector<PresenceEntry> in_game_apps(const std::vector<steam_api::PlayerSummary>& summaries);

// Who of the scope is in a game now, in Steam's reply order, repeats kept. No ids: answered without a key.
[[nodiscard]] boost::asio::awaitable<std::expected<std::vector<PresenceEntry>, FriendsPlayingError>> presence(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key, FriendsPlayingScope scope);

// [{"steam_id","app_id"},...]
[[nodiscard]] nlohmann::ordered_json to_json(const std::vector<PresenceEntry>& entries);

}  // namespace friends_playing
