#pragma once
// The program's own rows on the desktop it runs in (ping, session, links through the opener, the tray, games
// handed to the Steam client) and what they need of the running program. Their failures are the opener's,
// recorded under runtime::kOpenerModule.

#include <functional>
#include <vector>

#include "runtime/command/command_row.h"

namespace platform {
class Opener;
}
namespace runtime {
class Endpoints;
class Runtime;
}  // namespace runtime

namespace desktop {

struct Deps {
    platform::Opener& opener;
    // Runs the opener off the main thread.
    runtime::Runtime& runtime;
    // The Steam store's origin for the store and news links.
    const runtime::Endpoints& endpoints;
    // Starts the game-mode quit timer after a game starts from Steam's game-mode session.
    std::function<void()> start_quit_timer;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

}  // namespace desktop
