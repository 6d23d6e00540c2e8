/*
 * Offers the page two queries, the installed games and the Steam app running now, as rows that
 * lead to coroutines. installed_games_task does the scan and gives the list itself, for callers
 * that want no JSON; installed_games_get awaits the same task and converts its list into the
 * answer.
 */
#include "steam_local/commands.h"

#include "platform/running_steam_game.h"
#include "runtime/async/async.h"
#include "runtime/command/invocation.h"
#include "steam_local/installed.h"

namespace steam_local {

// The second row's handler keeps its own copy of deps, but Deps holds a reference, so the runtime
// must outlive the returned rows.
std::vector<runtime::CommandRow> commands(const Deps& deps) {
    return {
        runtime::async_row("steam_running_app_get", "number | null", runtime::kNeverRecorded, {},
                           steam_running_app_get),
        runtime::async_row(
            "installed_games_get", "InstalledGame[]", runtime::kNeverRecorded, {},
            [deps](runtime::Invocation call) { return installed_games_get(deps, std::move(call)); }),
    };
}

boost::asio::awaitable<std::vector<InstalledSteamGame>> installed_games_task(runtime::Runtime& runtime) {
    // The scan owns what it reads (installed_games never throws), so the lane can leave it to its end.
    co_return co_await runtime.run_scan([] { return installed_games(); });
}

boost::asio::awaitable<runtime::Answer> installed_games_get(Deps deps, runtime::Invocation /*call*/) {
    const auto games = co_await installed_games_task(deps.runtime);
    co_return runtime::Answer(to_json(games));
}

boost::asio::awaitable<runtime::Answer> steam_running_app_get(runtime::Invocation /*call*/) {
    if (const auto app = platform::running_steam_app()) {
        co_return runtime::Answer(*app);
    }
    co_return runtime::Answer(nullptr);
}

}  // namespace steam_local
