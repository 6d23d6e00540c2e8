#include "platform/steam_folder.h"

namespace platform {

std::vector<std::filesystem::path> steam_folder_candidates(const std::filesystem::path& home) {
    // The classic link that the client's installer maintains, the native install, then the Flatpak's data.
    return {home / ".steam/steam", home / ".local/share/Steam",
            home / ".var/app/com.valvesoftware.Steam/.local/share/Steam"};
}

}  // namespace platform
