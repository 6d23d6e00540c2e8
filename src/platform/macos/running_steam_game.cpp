#include "platform/running_steam_game.h"

namespace platform {

// The system offers no process list that shows the launch wrapper's arguments.
std::optional<std::uint32_t> running_steam_app() {
    return std::nullopt;
}

}  // namespace platform
