/*
 * Joins the name `steam` onto the folder, without touching the disk.
 */
#include "platform/steam_program.h"

namespace platform {

std::filesystem::path steam_program_in(const std::filesystem::path& steam_dir) {
    return steam_dir / "steam";
}

}  // namespace platform
