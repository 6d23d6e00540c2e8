#pragma once
// The signed-in user's Steam friends as the group picker shows them, and adding a member.

#include <expected>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include "db/db.h"
#include "group/error.h"
#include "group/store.h"
#include "library/owned_games.h"
#include "steam_api/players.h"

namespace group {

struct FriendEntry {
    std::string steam_id;
    std::string persona_name;
    std::string avatar_url;
    bool in_group = false;

    bool operator==(const FriendEntry&) const = default;
};

// One entry per summary in summary order; in_group when its steamid is one of `member_ids` exactly.
[[nodiscard]] std::vector<FriendEntry> friend_entries(const std::vector<steam_api::PlayerSummary>& summaries,
                                                      const std::set<std::string, std::less<>>& member_ids);

// The friends that have a summary, by lowered persona name (stable). An empty friend list (also a
// hidden one) answers at once, without summaries and without reading the group.
[[nodiscard]] boost::asio::awaitable<std::expected<std::vector<FriendEntry>, GroupError>> friends_list(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key);

// Adds (or refreshes) a member from a SteamID64 or a vanity name; the answer carries the current time as
// added_at even when the table keeps an older one. The group limit is checked before the input is read.
[[nodiscard]] boost::asio::awaitable<std::expected<GroupMember, GroupError>> friend_add(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key, std::string input);

// [{"steam_id","persona_name","avatar_url","in_group"},...]
[[nodiscard]] nlohmann::ordered_json to_json(const std::vector<FriendEntry>& entries);

}  // namespace group
