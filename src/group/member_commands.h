#pragma once
// The group's thin commands over its store: listing and removing members, and joining a friend's game
// through the Steam client.

#include <expected>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "db/error.h"
#include "group/commands.h"
#include "group/store.h"
#include "runtime/command/command.h"

namespace runtime {
class Invocation;
}

namespace group {

// The answer of group_members_list: the members' objects in the order given, or "db_error" (recorded).
[[nodiscard]] runtime::Answer write_group_members(
    const std::expected<std::vector<GroupMember>, db::DbError>& members);

// db. The group in NOCASE name order.
[[nodiscard]] runtime::Answer group_members_list(runtime::Invocation& call);
// db, steamId: text (taken as it comes). Null, also for an id that is not in the group.
[[nodiscard]] runtime::Answer friend_remove(runtime::Invocation& call);
// steamId: text. Opens "steam://joinfriendsgame/<id>": "invalid_steam_id" for anything but 17 ASCII
// digits, then "steam_not_installed" (neither recorded), "open_steam_game_error" when the opener fails. The
// opener runs on the blocking pool.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> open_steam_friend_game(Deps deps,
                                                                             runtime::Invocation call);

}  // namespace group
