#include "steam_local/commands.h"

#include <exception>

#include "platform/running_steam_game.h"
#include "runtime/async/async.h"
#include "runtime/command/invocation.h"
#include "steam_local/installed.h"

namespace steam_local {

std::vector<runtime::CommandRow> commands() {
    return {
        runtime::async_row("steam_running_app_get", "number | null", runtime::kNeverRecorded, {},
                           steam_running_app_get),
        runtime::async_row("installed_games_get", "InstalledGame[]", runtime::kNeverRecorded, {},
                           installed_games_get),
    };
}

boost::asio::awaitable<std::vector<InstalledSteamGame>> installed_games_task(runtime::Runtime& runtime) {
    std::vector<InstalledSteamGame> games;
    try {
        games = co_await runtime.run_blocking([] { return installed_games(); });
    } catch (const std::exception&) {
        games.clear();
    }
    co_return games;
}

boost::asio::awaitable<runtime::Answer> installed_games_get(runtime::Invocation /*call*/) {
    co_return runtime::Answer(to_json(installed_games()));
}

boost::asio::awaitable<runtime::Answer> steam_running_app_get(runtime::Invocation /*call*/) {
    if (const auto app = platform::running_steam_app()) {
        co_return runtime::Answer(*app);
    }
    co_return runtime::Answer(nullptr);
}

}  // namespace steam_local
