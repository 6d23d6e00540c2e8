#pragma once
// The page's command over the controller watch: whether a controller may be connected now. Each change
// after that reaches the page as the event kPresenceEvent.

#include <memory>
#include <vector>

#include "gamepads/presence.h"
#include "runtime/command/command_row.h"

namespace gamepads {

struct Deps {
    // Null where no watch runs: a controller may then be connected.
    std::shared_ptr<const Presence> presence;
};

// gamepads_present: no arguments; true or false; never rejects.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

}  // namespace gamepads
