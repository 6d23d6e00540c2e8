#pragma once
// The page's commands over the installed Steam games, and the scan as a job of the blocking pool for the
// background users.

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

// The module's rows; they need nothing of the running program.
[[nodiscard]] std::vector<runtime::CommandRow> commands();

// The scan on the runtime's blocking pool; a job that throws gives an empty list.
[[nodiscard]] boost::asio::awaitable<std::vector<InstalledSteamGame>> installed_games_task(
    runtime::Runtime& runtime);

// No arguments. The installed games as JSON, scanned on the command's own task; never rejects.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> installed_games_get(runtime::Invocation call);
// No arguments. The app id of the Steam game running now (from the process list), or null.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> steam_running_app_get(runtime::Invocation call);

}  // namespace steam_local
