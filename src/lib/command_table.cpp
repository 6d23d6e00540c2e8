#include "lib/command_table.h"

#include <array>

#include "commands/shell.h"

namespace lib {

namespace {

// Rows of the modules that exist, grouped by subsystem; names match byte for byte.
constexpr std::array rows = {
    // Application shell
    sync_command("ping", "", commands::ping),
    sync_command("open_external", "commands", commands::open_external),
    sync_command("session_get", "", commands::session_get),
    sync_command("tray_playing_set", "", commands::tray_playing_set),
};

}  // namespace

std::span<const CommandEntry> command_table() {
    return rows;
}

}  // namespace lib
