/*
 * Lists the signed-in user's Steam friends for the picker and adds a member to the group. Both
 * paths first obtain the user and the Web API key through steam_caller, then make their Steam
 * requests one after another, and touch the group table around them: the list reads it last to
 * mark who is already in, while adding counts it first and writes it last. Every step returns
 * early on failure, so nothing is stored unless all the steps before it succeeded.
 */
#include "group/friends.h"

#include <nlohmann/json.hpp>

#include "db/identity.h"
#include "group/json_room.h"
#include "group/steam.h"
#include "runtime/text/unicode.h"
#include "runtime/text/unicode_case.h"
#include "steam_api/vanity.h"

namespace group {
namespace {

// The read has two layers: the outer one fails when the database does, the inner one is empty when
// nobody is signed in. Each becomes its own error, and the double dereference at the end is valid
// only after both checks.
std::expected<db::User, GroupError> signed_in_user(db::Db& db) {
    auto user = db::read_user(db);
    if (!user) {
        return std::unexpected(GroupError(std::move(user.error())));
    }
    if (!*user) {
        return std::unexpected(GroupError(NotSignedIn{}));
    }
    return std::move(**user);
}

// What every Steam call of the group needs: the signed-in user and the Web API key.
struct SteamCaller {
    db::User user;
    runtime::Secret key;
};

// The user is read before the key source is asked, so without a signed-in user the answer is
// NotSignedIn even if the key is missing too.
boost::asio::awaitable<std::expected<SteamCaller, GroupError>> steam_caller(
    db::Db& db, const library::ApiKeySource& api_key_source) {
    auto user = signed_in_user(db);
    if (!user) {
        co_return std::unexpected(std::move(user.error()));
    }
    auto key = co_await api_key(api_key_source);
    if (!key) {
        co_return std::unexpected(std::move(key.error()));
    }
    co_return SteamCaller{std::move(*user), std::move(*key)};
}

// The candidate id of friend_add's input: 17 ASCII digits as they are, anything else through Steam's
// vanity lookup.
boost::asio::awaitable<std::expected<std::string, GroupError>> candidate_id(const steam_api::Web& web,
                                                                            const runtime::Secret& key,
                                                                            std::string trimmed) {
    // Only the form is tested here, so a vanity name made of exactly 17 digits is taken as an id
    // and never looked up.
    if (is_steam_id64(trimmed)) {
        co_return trimmed;
    }
    auto resolved = co_await steam_api::resolve_vanity_url(web, key.reveal(), std::move(trimmed));
    if (!resolved) {
        co_return std::unexpected(GroupError(resolved.error()));
    }
    // Both conditions are needed: the id is dereferenced below, so a success of 1 without an id
    // also counts as not resolved.
    if (resolved->success != 1 || !resolved->steamid) {
        co_return std::unexpected(GroupError(VanityNotResolved{}));
    }
    co_return std::move(*resolved->steamid);
}

}  // namespace

std::vector<FriendEntry> friend_entries(const std::vector<steam_api::PlayerSummary>& summaries,
                                        const std::set<std::string, std::less<>>& member_ids) {
    std::vector<FriendEntry> entries;
    entries.reserve(summaries.size());
    for (const auto& s : summaries) {
        entries.push_back(
            FriendEntry{s.steamid, s.personaname, s.avatarfull, member_ids.contains(s.steamid)});
    }
    return entries;
}

boost::asio::awaitable<std::expected<std::vector<FriendEntry>, GroupError>> friends_list(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key_source) {
    auto caller = co_await steam_caller(db, api_key_source);
    if (!caller) {
        co_return std::unexpected(std::move(caller.error()));
    }
    // A reference into caller, which stays in this coroutine's frame, so the key remains valid
    // across the awaits below.
    const runtime::Secret& key = caller->key;
    auto friends = co_await steam_api::get_friend_list(web, key.reveal(), caller->user.steam_id);
    if (!friends) {
        co_return std::unexpected(GroupError(friends.error()));
    }
    if (friends->empty()) {
        co_return std::vector<FriendEntry>{};
    }
    std::vector<std::string> ids;
    ids.reserve(friends->size());
    for (auto& f : *friends) {
        ids.push_back(std::move(f.steamid));
    }
    auto summaries = co_await player_summaries(web, key, std::move(ids));
    if (!summaries) {
        co_return std::unexpected(std::move(summaries.error()));
    }
    // Read after the Steam requests, so in_group reflects the group as it stands when the list is
    // built, not as it was before the waiting.
    auto group = members(db);
    if (!group) {
        co_return std::unexpected(GroupError(std::move(group.error())));
    }
    auto entries = friend_entries(*summaries, member_ids(*group));
    runtime::unicode::sort_by_lowered(
        entries, [](const FriendEntry& e) -> const std::string& { return e.persona_name; });
    co_return entries;
}

boost::asio::awaitable<std::expected<GroupMember, GroupError>> friend_add(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key_source, std::string input) {
    auto caller = co_await steam_caller(db, api_key_source);
    if (!caller) {
        co_return std::unexpected(std::move(caller.error()));
    }
    const runtime::Secret& key = caller->key;
    const auto count = member_count(db);
    if (!count) {
        co_return std::unexpected(GroupError(count.error()));
    }
    // Asks whether one more member would fit: with a limit of 10, a count of 9 gives 10 > 10 and
    // goes on, while a count of 10 gives 11 > 10 and stops.
    if (*count + 1 > kGroupLimit) {
        co_return std::unexpected(GroupError(GroupFull{}));
    }
    std::string trimmed(runtime::unicode::trim(input));
    auto candidate = co_await candidate_id(web, key, std::move(trimmed));
    if (!candidate) {
        co_return std::unexpected(std::move(candidate.error()));
    }
    // Compared after the lookup, so users who enter their own vanity name are caught as well as
    // those who enter their own id.
    if (*candidate == caller->user.steam_id) {
        co_return std::unexpected(GroupError(SelfAdd{}));
    }
    std::vector<std::string> one{*candidate};
    auto players = co_await steam_api::get_player_summaries(web, key.reveal(), std::move(one));
    if (!players) {
        co_return std::unexpected(GroupError(players.error()));
    }
    // A 17-digit input has only been checked for its form, so this is where an id that Steam has
    // no player for is turned away.
    if (players->empty()) {
        co_return std::unexpected(GroupError(NoPlayer{}));
    }
    // The stored id, name and avatar are taken from Steam's answer, not from the input.
    auto& player = players->front();
    GroupMember member{std::move(player.steamid), std::move(player.personaname), std::move(player.avatarfull),
                       db::unix_now(db.clock())};
    if (auto stored = upsert_member(db, member); !stored) {
        co_return std::unexpected(GroupError(std::move(stored.error())));
    }
    co_return member;
}

nlohmann::ordered_json to_json(const std::vector<FriendEntry>& entries) {
    auto out = array_with_room(entries.size());
    for (const auto& e : entries) {
        // The room matches the four keys set below; raise it when adding a key, or the object has
        // to grow and copy its keys.
        auto o = object_with_room(4);
        o["steam_id"] = e.steam_id;
        o["persona_name"] = e.persona_name;
        o["avatar_url"] = e.avatar_url;
        o["in_group"] = e.in_group;
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace group
