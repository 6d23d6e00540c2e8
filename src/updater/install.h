#pragma once
// Puts a verified artifact in place of the installed program, through the platform layer.

#include <expected>
#include <filesystem>
#include <string_view>

#include "updater/error.h"

namespace updater {

// install_io with the system's message on failure; an empty target means the program's location is unknown.
[[nodiscard]] std::expected<void, UpdaterError> install(std::string_view verified_artifact,
                                                        const std::filesystem::path& target);

}  // namespace updater
