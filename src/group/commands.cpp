/*
 * Builds the table that ties each command name to its handler, and holds the four handlers that
 * ask Steam something. Each of these takes its database from the call, awaits the matching group
 * function, and turns the result into JSON or the GroupError into a failure carrying that error's
 * code. The rows copy Deps, but Deps holds references, so the objects behind them must stay alive
 * as long as the rows do.
 */
#include "group/commands.h"

#include "group/activity.h"
#include "group/friends.h"
#include "group/member_commands.h"
#include "morvaine_api/api_key.h"
#include "runtime/command/invocation.h"
#include "runtime/command/system_open.h"
#include "steam_api/web.h"

namespace group {
namespace {

library::ApiKeySource key_source(const Deps& deps) {
    return morvaine_api::api_key_source(deps.key_cache);
}

// The code arrives as a string_view and is copied into a string for the failure; a full group, for
// example, gives "group_full".
runtime::Failure failure(const GroupError& error) {
    return runtime::module_failure(std::string(error_code(error)));
}

}  // namespace

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    using runtime::Invocation;
    // The lambdas pass deps by value, so every running coroutine has its own copy in its frame and
    // does not depend on the row that started it.
    return {
        runtime::async_row("friends_list", "Friend[]", kModule, {},
                           [deps](Invocation call) { return friends_list_command(deps, std::move(call)); }),
        runtime::async_row("friend_add", "GroupMember", kModule, {{"input", runtime::ArgType::text}},
                           [deps](Invocation call) { return friend_add_command(deps, std::move(call)); }),
        runtime::async_row("group_playing_get", "MemberPlaying[]", kModule, {},
                           [deps](Invocation call) { return group_playing_get(deps, std::move(call)); }),
        runtime::async_row("group_shared_games", "SharedGamesReport", kModule, {},
                           [deps](Invocation call) { return group_shared_games(deps, std::move(call)); }),
        runtime::sync_row("group_members_list", "GroupMember[]", kModule, {}, group_members_list),
        runtime::sync_row("friend_remove", "null", kModule, {{"steamId", runtime::ArgType::text}},
                          friend_remove),
        // The link's failure is the opener's, recorded under the opener's module text.
        runtime::async_row("open_steam_friend_game", "null", runtime::kOpenerModule,
                           {{"steamId", runtime::ArgType::text}},
                           [deps](Invocation call) { return open_steam_friend_game(deps, std::move(call)); }),
    };
}

boost::asio::awaitable<runtime::Answer> friends_list_command(Deps deps, runtime::Invocation call) {
    auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(std::move(db.error()));
    }
    // friends_list takes the source by reference and suspends; as a local of this coroutine it
    // lives until the await has finished.
    const auto source = key_source(deps);
    auto entries = co_await friends_list(**db, deps.web, source);
    if (!entries) {
        co_return std::unexpected(failure(entries.error()));
    }
    co_return runtime::Answer(to_json(*entries));
}

boost::asio::awaitable<runtime::Answer> friend_add_command(Deps deps, runtime::Invocation call) {
    // Reads both arguments in one step, so a single check ends the command when either is
    // unavailable, before the key or Steam is asked for anything.
    auto read = runtime::inputs(call.state<db::Db>("db"), call.text("input"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [db, input] = *read;
    const auto source = key_source(deps);
    auto member = co_await friend_add(*db, deps.web, source, std::move(input));
    if (!member) {
        co_return std::unexpected(failure(member.error()));
    }
    co_return runtime::Answer(member->serialize());
}

boost::asio::awaitable<runtime::Answer> group_playing_get(Deps deps, runtime::Invocation call) {
    auto db = call.state<db::Db>("db");
    if (!db) {
        // This error comes from the call and is already in the answer's error form, so it is
        // passed on as it is, without going through failure().
        co_return std::unexpected(std::move(db.error()));
    }
    const auto source = key_source(deps);
    auto entries = co_await group_playing(**db, deps.web, source);
    if (!entries) {
        co_return std::unexpected(failure(entries.error()));
    }
    co_return runtime::Answer(to_json(*entries));
}

boost::asio::awaitable<runtime::Answer> group_shared_games(Deps deps, runtime::Invocation call) {
    auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(std::move(db.error()));
    }
    const auto source = key_source(deps);
    auto report = co_await shared_games(**db, deps.web, source, deps.runtime);
    if (!report) {
        co_return std::unexpected(failure(report.error()));
    }
    // The report is already JSON text at this point, so it is handed over as written text instead
    // of a JSON tree as in the other handlers.
    co_return runtime::Reply::written(write_shared_games(*report));
}

}  // namespace group
