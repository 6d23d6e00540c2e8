#pragma once
// The shell's own rows (ping, session, opener, tray, current user, settings, backgrounds, log folder, Steam
// links) and what they need of the running program.

#include <functional>
#include <string_view>
#include <vector>

#include "runtime/command_row.h"

namespace platform {
class Autostart;
class Opener;
}  // namespace platform
namespace runtime {
class Endpoints;
class Runtime;
}  // namespace runtime

namespace commands {

// The module text of the opener's failures.
inline constexpr std::string_view kModule = "commands";

struct Deps {
    platform::Opener& opener;
    platform::Autostart& autostart;
    // Runs the opener and the image copy off the main thread.
    runtime::Runtime& runtime;
    // The Steam store's origin for the store and news links.
    const runtime::Endpoints& endpoints;
    // Starts the game-mode quit timer after a game starts from Steam's game-mode session.
    std::function<void()> start_quit_timer;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

}  // namespace commands
