/*
 * Builds the list of commands the shell offers, tying each name to its result type, module text,
 * argument list and handler. Handlers that need only the invocation are named directly, while
 * those that also need the program's services are wrapped in lambdas that carry the deps. Rows
 * built with async_row have handlers that take the invocation by value; those built with sync_row
 * borrow it by reference.
 */
#include "commands/commands.h"

#include "auth/error.h"
#include "commands/background_commands.h"
#include "commands/current_user.h"
#include "commands/group_commands.h"
#include "commands/settings_commands.h"
#include "commands/shell.h"
#include "commands/steam_launch.h"
#include "error_log/error_log.h"
#include "group/error.h"
#include "runtime/invocation.h"
#include "settings/error.h"

namespace commands {

// Each lambda copies deps, which copies the timer function but only the references to the other
// services, so the rows may outlive the deps object itself but not what it refers to. The async
// handlers move the invocation into the coroutine, because a reference could dangle once the
// coroutine suspends. The argument names must match the keys the handlers read:
// theme_background_set_custom asks its call for "path", as its row declares. settings_set is a
// sync row that needs deps, so its lambda passes the invocation on by reference.
std::vector<runtime::CommandRow> commands(const Deps& deps) {
    using runtime::ArgType;
    using runtime::async_row;
    using runtime::Invocation;
    using runtime::kNeverRecorded;
    using runtime::sync_row;
    // The background bodies record their own failures (settings_store, background_store, app, error_log);
    // their module text is for an exception that escapes.
    return {
        sync_row("ping", "PingAnswer", kNeverRecorded, {}, ping),
        sync_row("auth_get_current_user", "UserRecord | null", auth::kModule, {}, auth_get_current_user),
        sync_row("friend_remove", "null", group::kModule, {{"steamId", ArgType::text}}, friend_remove),
        async_row("open_steam_friend_game", "null", kModule, {{"steamId", ArgType::text}},
                  [deps](Invocation call) { return open_steam_friend_game(deps, std::move(call)); }),
        sync_row("group_members_list", "GroupMember[]", group::kModule, {}, group_members_list),
        async_row("open_external", "null", kModule, {{"url", ArgType::text}},
                  [deps](Invocation call) { return open_external(deps, std::move(call)); }),
        sync_row("session_get", "SessionInfo", kNeverRecorded, {}, session_get),
        sync_row("tray_playing_set", "null", kNeverRecorded, {{"name", ArgType::text, true}},
                 tray_playing_set),
        sync_row("settings_get", "SettingsRecord", settings::kModule, {}, settings_get),
        sync_row("settings_set", "null", settings::kModule,
                 {{"key", ArgType::text}, {"value", ArgType::text}},
                 [deps](Invocation& call) { return settings_set(deps, call); }),
        async_row("theme_background_set_custom", "null", settings::kModule, {{"path", ArgType::text}},
                  [deps](Invocation call) { return theme_background_set_custom(deps, std::move(call)); }),
        sync_row("theme_background_clear", "null", settings::kModule, {}, theme_background_clear),
        sync_row("theme_background_path", "string | null", settings::kModule, {}, theme_background_path),
        async_row("error_log_reveal", "null", error_log::kModule, {},
                  [deps](Invocation call) { return error_log_reveal(deps, std::move(call)); }),
        async_row("open_steam_game", "boolean | null", kModule,
                  {{"appId", ArgType::u32}, runtime::enum_arg<SteamAction>("action", kSteamActionNames)},
                  [deps](Invocation call) { return open_steam_game(deps, std::move(call)); }),
        async_row("open_steam_store_page", "null", kModule, {{"appId", ArgType::u32}},
                  [deps](Invocation call) { return open_steam_store_page(deps, std::move(call)); }),
    };
}

}  // namespace commands
