#include "platform/steam_program.h"

namespace platform {

std::string steam_program(const std::filesystem::path& /*steam_dir*/) {
    // The distributions' launcher script, which updates and starts the client from its own folder.
    return "steam";
}

}  // namespace platform
