#include "steam_local/commands.h"

#include <exception>

#include "lib/invocation.h"
#include "runtime/async.h"
#include "steam_local/installed.h"

namespace steam_local {

boost::asio::awaitable<std::vector<InstalledSteamGame>> installed_games_task(runtime::Runtime& runtime) {
    std::vector<InstalledSteamGame> games;
    try {
        games = co_await runtime.run_blocking([] { return installed_games(); });
    } catch (const std::exception&) {
        games.clear();
    }
    co_return games;
}

boost::asio::awaitable<lib::Answer> installed_games_get(lib::Invocation /*call*/) {
    co_return lib::Answer(to_json(installed_games()));
}

boost::asio::awaitable<lib::Answer> steam_running_app_get(lib::Invocation /*call*/) {
    co_return lib::Answer(nullptr);
}

}  // namespace steam_local
