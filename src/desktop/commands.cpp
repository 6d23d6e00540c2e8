/*
 * Builds the list of desktop commands, each row joining a command name to its result type, the
 * module its failures are recorded under, its arguments and its handler.
 */
#include "desktop/commands.h"

#include "desktop/shell.h"
#include "desktop/steam_launch.h"
#include "runtime/command/invocation.h"
#include "runtime/command/system_open.h"

namespace desktop {

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    using runtime::ArgType;
    using runtime::async_row;
    using runtime::Invocation;
    using runtime::kNeverRecorded;
    using runtime::kOpenerModule;
    using runtime::sync_row;
    // The handlers that need the program's services capture deps by value. This copies the struct,
    // so the rows may outlive the argument itself, but its references still point to the same
    // opener, runtime and endpoints.
    return {
        sync_row("ping", "PingAnswer", kNeverRecorded, {}, ping),
        async_row("open_external", "null", kOpenerModule, {{"url", ArgType::text}},
                  [deps](Invocation call) { return open_external(deps, std::move(call)); }),
        sync_row("session_get", "SessionInfo", kNeverRecorded, {}, session_get),
        sync_row("tray_playing_set", "null", kNeverRecorded, {{"name", ArgType::text, true}},
                 tray_playing_set),
        async_row("open_steam_game", "boolean | null", kOpenerModule,
                  {{"appId", ArgType::u32}, runtime::enum_arg<SteamAction>("action", kSteamActionNames)},
                  [deps](Invocation call) { return open_steam_game(deps, std::move(call)); }),
        async_row("open_steam_store_page", "null", kOpenerModule, {{"appId", ArgType::u32}},
                  [deps](Invocation call) { return open_steam_store_page(deps, std::move(call)); }),
    };
}

}  // namespace desktop
