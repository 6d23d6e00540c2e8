/*
 * Returns the path that steam_program_in gives, as a string.
 */
#include "platform/steam_program.h"

namespace platform {

std::string steam_program(const std::filesystem::path& steam_dir) {
    return steam_program_in(steam_dir).string();
}

}  // namespace platform
