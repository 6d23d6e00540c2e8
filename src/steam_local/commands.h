#pragma once
// The page's commands over the installed Steam games, and the scan as a job of the blocking pool for the
// background users.

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "lib/command.h"
#include "steam_local/manifest.h"

namespace lib {
class Invocation;
}
namespace runtime {
class Runtime;
}

namespace steam_local {

// The scan on the runtime's blocking pool; a job that throws gives an empty list.
[[nodiscard]] boost::asio::awaitable<std::vector<InstalledSteamGame>> installed_games_task(
    runtime::Runtime& runtime);

// No arguments. The installed games as JSON, scanned on the command's own task; never rejects.
[[nodiscard]] boost::asio::awaitable<lib::Answer> installed_games_get(lib::Invocation call);
// No arguments. This system offers no source for the running game, so the answer is always null.
[[nodiscard]] boost::asio::awaitable<lib::Answer> steam_running_app_get(lib::Invocation call);

}  // namespace steam_local
