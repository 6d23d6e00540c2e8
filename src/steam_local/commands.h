#pragma once
// The page's commands over the installed Steam games, and the scan as a job of the blocking pool's scan lane
// for the background users.

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "runtime/command/command.h"
#include "runtime/command/command_row.h"
#include "steam_local/manifest.h"

namespace runtime {
class Invocation;
class Runtime;
}  // namespace runtime

namespace steam_local {

struct Deps {
    // Its blocking pool's scan lane reads the Steam folder.
    runtime::Runtime& runtime;
};

// The module's rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

// The scan on the runtime's scan lane; a stop of the caller ends it with operation_aborted at once, even
// while a read waits on a mount that stopped answering.
[[nodiscard]] boost::asio::awaitable<std::vector<InstalledSteamGame>> installed_games_task(
    runtime::Runtime& runtime);

// No arguments. The installed games as JSON, scanned on the scan lane; never rejects.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> installed_games_get(Deps deps,
                                                                          runtime::Invocation call);
// No arguments. The app id of the Steam game running now (from the process list), or null.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> steam_running_app_get(runtime::Invocation call);

}  // namespace steam_local
