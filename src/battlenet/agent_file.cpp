#include "battlenet/agent_file.h"

#include "steam_local/file_text.h"

namespace battlenet {

std::optional<std::string> read_agent_file(const std::filesystem::path& path) {
    // Refuses what is not a regular file without opening it the blocking way.
    return steam_local::read_text_file(path);
}

}  // namespace battlenet
