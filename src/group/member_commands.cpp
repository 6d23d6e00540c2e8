/*
 * Answers the commands that need no Web API key: two plain functions that list and remove stored
 * members, and a coroutine that passes a Steam link to the opener. Store errors are turned into
 * failures by their database code.
 */
#include "group/member_commands.h"

#include <nlohmann/json.hpp>

#include "runtime/command/invocation.h"
#include "runtime/command/system_open.h"
#include "steam_local/steam_dir.h"

namespace group {

// Takes the store's result whole, error included, so the shape of the answer is decided here
// without a database.
runtime::Answer write_group_members(const std::expected<std::vector<GroupMember>, db::DbError>& members) {
    if (!members) {
        return std::unexpected(runtime::module_failure(std::string(db::error_code(members.error()))));
    }
    auto out = nlohmann::ordered_json::array();
    for (const auto& member : *members) {
        out.push_back(member.serialize());
    }
    return out;
}

runtime::Answer group_members_list(runtime::Invocation& call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    return write_group_members(members(**db));
}

runtime::Answer friend_remove(runtime::Invocation& call) {
    auto read = runtime::inputs(call.state<db::Db>("db"), call.text("steamId"));
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    const auto& [db, steam_id] = *read;
    if (const auto removed = remove_member(*db, steam_id); !removed) {
        return std::unexpected(runtime::module_failure(std::string(db::error_code(removed.error()))));
    }
    return nullptr;
}

boost::asio::awaitable<runtime::Answer> open_steam_friend_game(Deps deps, runtime::Invocation call) {
    auto steam_id = call.text("steamId");
    if (!steam_id) {
        co_return std::unexpected(std::move(steam_id.error()));
    }
    // Comes before the link is built, so only digits can follow the last slash; a malformed id is
    // also refused before Steam's folder is looked for.
    if (!is_steam_id64(*steam_id)) {
        co_return std::unexpected(runtime::refusal("invalid_steam_id"));
    }
    if (!steam_local::steam_dir()) {
        co_return std::unexpected(runtime::refusal("steam_not_installed"));
    }
    std::string link = "steam://joinfriendsgame/" + *steam_id;
    // Awaited, so the command answers only once the opener has reported its result.
    const auto opened = co_await runtime::open_url_off_thread(deps.runtime, deps.opener, std::move(link));
    if (!opened) {
        co_return std::unexpected(runtime::module_failure("open_steam_game_error"));
    }
    co_return nullptr;
}

}  // namespace group
