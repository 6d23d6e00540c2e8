#include "battlenet/agent_file.h"

#include "steam_local/file_text.h"

namespace battlenet {

std::optional<std::string> read_agent_file(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    return steam_local::read_text_file(path);
}

}  // namespace battlenet
