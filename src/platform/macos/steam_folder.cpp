/*
 * Builds one candidate below `home` without checking that it exists.
 */
#include "platform/steam_folder.h"

namespace platform {

std::vector<std::filesystem::path> steam_folder_candidates(const std::filesystem::path& home) {
    return {home / "Library/Application Support/Steam"};
}

}  // namespace platform
