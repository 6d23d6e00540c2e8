#pragma once
// The Group tab's commands: the friend picker, adding, listing and removing members, who plays now and the
// games the group shares (their failures recorded under "group"), and joining a friend's game.

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace morvaine_api {
class ApiKeyCache;
}
namespace platform {
class Opener;
}
namespace runtime {
class Invocation;
class Runtime;
}  // namespace runtime
namespace steam_api {
struct Web;
}

namespace group {

struct Deps {
    const steam_api::Web& web;
    // The Steam Web API key for every request.
    morvaine_api::ApiKeyCache& key_cache;
    // The installed-games scan and the opener run on its blocking pool.
    runtime::Runtime& runtime;
    // Opens the Steam client's link to a friend's game.
    platform::Opener& opener;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

// db. [FriendEntry...] by lowered persona name.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> friends_list_command(Deps deps,
                                                                           runtime::Invocation call);
// db, input: text. The added GroupMember.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> friend_add_command(Deps deps, runtime::Invocation call);
// db. [{"steam_id","app_id","game_name"}...]
[[nodiscard]] boost::asio::awaitable<runtime::Answer> group_playing_get(Deps deps, runtime::Invocation call);
// db. {"games","private_member_ids","generated_at"}
[[nodiscard]] boost::asio::awaitable<runtime::Answer> group_shared_games(Deps deps, runtime::Invocation call);

}  // namespace group
