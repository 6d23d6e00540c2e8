/*
 * Picks the Steam directory by testing the platform's candidate folders in order, and keeps a
 * missing home directory apart from a home without Steam.
 */
#include "steam_local/steam_dir.h"

#include <system_error>

#include "platform/paths.h"
#include "platform/steam_folder.h"

namespace steam_local {

std::expected<std::filesystem::path, SteamDirError> steam_dir_under(const std::filesystem::path& home) {
    for (const auto& candidate : platform::steam_folder_candidates(home)) {
        std::error_code ec;
        // With the error code, a candidate that cannot be examined counts as no directory and the
        // search goes on instead of throwing.
        if (std::filesystem::is_directory(candidate, ec)) {
            return candidate;
        }
    }
    return std::unexpected(SteamDirError::not_found);
}

std::expected<std::filesystem::path, SteamDirError> steam_dir() {
    const auto home = platform::home_dir();
    if (!home) {
        return std::unexpected(SteamDirError::no_home);
    }
    return steam_dir_under(*home);
}

}  // namespace steam_local
