/*
 * Fetches player summaries and friend lists and decodes the JSON replies into records. Each public
 * coroutine builds its query, awaits get with the status rule for its call and hands the body to
 * the matching decoder. Decoding is all or nothing: one bad entry rejects the whole reply, which
 * the coroutine reports as an http error without a cause. A missing friend list counts as empty,
 * while a missing player list is a failure.
 */
#include "steam_api/players.h"

#include "steam_api/decode.h"

namespace steam_api {
namespace {

// Reads all fields first and tests their flags together, so a single wrong type rejects the
// player. The order of the values in the returned aggregate must match the order of the members of
// PlayerSummary.
std::optional<PlayerSummary> decode_player(const nlohmann::json& p) {
    if (!p.is_object()) {
        return std::nullopt;
    }
    const auto steamid = decode::text(p, "steamid");
    const auto personaname = decode::text(p, "personaname");
    const auto avatarfull = decode::text(p, "avatarfull");
    // Must fit in eight bits: 256 or -1 fails the player. profilestate has the same range but may
    // be absent, which reads as 0.
    const auto visibility = decode::integer<std::uint8_t>(p, "communityvisibilitystate");
    const auto profilestate = decode::integer_or<std::uint8_t>(p, "profilestate", 0);
    const auto gameid = decode::nullable_text(p, "gameid");
    const auto gameextrainfo = decode::nullable_text(p, "gameextrainfo");
    const auto country = decode::nullable_text(p, "loccountrycode");
    if (!steamid.ok || !personaname.ok || !avatarfull.ok || !visibility.ok || !profilestate.ok ||
        !gameid.ok || !gameextrainfo.ok || !country.ok) {
        return std::nullopt;
    }
    return PlayerSummary{steamid.value,      personaname.value, avatarfull.value,    visibility.value,
                         profilestate.value, gameid.value,      gameextrainfo.value, country.value};
}

std::optional<Friend> decode_friend(const nlohmann::json& f) {
    if (!f.is_object()) {
        return std::nullopt;
    }
    const auto steamid = decode::text(f, "steamid");
    const auto relationship = decode::text(f, "relationship");
    // An absent date becomes 0, so 0 can mean that the reply gave none.
    const auto since = decode::integer_or<std::uint64_t>(f, "friend_since", 0);
    if (!steamid.ok || !relationship.ok || !since.ok) {
        return std::nullopt;
    }
    return Friend{steamid.value, relationship.value, since.value};
}

// Joins with commas and no trailing one: "1" and "2" give "1,2", and an empty list gives an empty
// string.
std::string join_ids(const std::vector<std::string>& ids) {
    std::string joined;
    for (const auto& id : ids) {
        if (!joined.empty()) {
            joined += ',';
        }
        joined += id;
    }
    return joined;
}

}  // namespace

std::optional<std::vector<PlayerSummary>> decode_player_summaries(std::string_view body) {
    // The names passed along are the keys that this function and decode_player look up.
    const auto root = parse_reply(
        body, {"response", "players", "steamid", "personaname", "avatarfull", "communityvisibilitystate",
               "profilestate", "gameid", "gameextrainfo", "loccountrycode"});
    if (!root || !root->is_object()) {
        return std::nullopt;
    }
    const auto response = root->find("response");
    if (response == root->end() || !response->is_object()) {
        return std::nullopt;
    }
    // An empty array is a valid reply and gives an empty vector; a missing or null `players`
    // fails.
    const auto players = response->find("players");
    if (players == response->end() || !players->is_array()) {
        return std::nullopt;
    }
    std::vector<PlayerSummary> out;
    out.reserve(players->size());
    // No partial list is returned, so a caller cannot mistake a damaged reply for a shorter one.
    for (const auto& p : *players) {
        auto player = decode_player(p);
        if (!player) {
            return std::nullopt;
        }
        out.push_back(std::move(*player));
    }
    return out;
}

std::optional<std::vector<Friend>> decode_friend_list(std::string_view body) {
    const auto root =
        parse_reply(body, {"friendslist", "friends", "steamid", "relationship", "friend_since"});
    if (!root || !root->is_object()) {
        return std::nullopt;
    }
    const auto list = root->find("friendslist");
    // Absent or null both mean no friends here, unlike the wrapper object of the player reply,
    // which must be present.
    if (list == root->end() || list->is_null()) {
        return std::vector<Friend>{};
    }
    if (!list->is_object()) {
        return std::nullopt;
    }
    const auto friends = list->find("friends");
    if (friends == list->end()) {
        return std::vector<Friend>{};
    }
    // Only absence was accepted above: a null `friends` is not an array and fails the reply.
    if (!friends->is_array()) {
        return std::nullopt;
    }
    std::vector<Friend> out;
    out.reserve(friends->size());
    for (const auto& f : *friends) {
        auto decoded = decode_friend(f);
        if (!decoded) {
            return std::nullopt;
        }
        out.push_back(std::move(*decoded));
    }
    return out;
}

boost::asio::awaitable<std::expected<std::vector<PlayerSummary>, SteamApiError>> get_player_summaries(
    const Web& web, std::string key, std::vector<std::string> steam_ids) {
    // Kept as a named local, so the joined text lives in the coroutine frame until the request has
    // finished.
    const std::string ids = join_ids(steam_ids);
    const runtime::url::QueryParam query[] = {{"key", key}, {"steamids", ids}};
    auto body =
        co_await get(web, runtime::Endpoint::steam_api, kPlayerSummariesPath, query, StatusRule::key_401_403);
    if (!body) {
        co_return std::unexpected(body.error());
    }
    auto players = decode_player_summaries(**body);
    if (!players) {
        // The transport worked and only the body was unusable, so the error carries no cause.
        co_return std::unexpected(SteamApiError::http());
    }
    co_return std::move(*players);
}

boost::asio::awaitable<std::expected<std::vector<Friend>, SteamApiError>> get_friend_list(
    const Web& web, std::string key, std::string steam_id) {
    const runtime::url::QueryParam query[] = {
        {"key", key}, {"steamid", steam_id}, {"relationship", "friend"}};
    auto body =
        co_await get(web, runtime::Endpoint::steam_api, kFriendListPath, query, StatusRule::friend_list);
    if (!body) {
        co_return std::unexpected(body.error());
    }
    // The request can succeed without giving a body under this status rule; that is returned as an
    // empty list, not as an error. The check must come before the second dereference below.
    if (!body->has_value()) {
        co_return std::vector<Friend>{};
    }
    auto friends = decode_friend_list(**body);
    if (!friends) {
        co_return std::unexpected(SteamApiError::http());
    }
    co_return std::move(*friends);
}

}  // namespace steam_api
