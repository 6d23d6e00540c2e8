/*
 * Starts the search for a running Steam app at /proc, with this process's effective user id.
 */
#include "platform/running_steam_game.h"

#include <unistd.h>

namespace platform {

std::optional<std::uint32_t> running_steam_app() {
    return running_steam_app_in("/proc", ::geteuid());
}

}  // namespace platform
