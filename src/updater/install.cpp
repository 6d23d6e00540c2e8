/*
 * Hands the artifact's bytes to the platform layer and turns a system error into install_io; the
 * signature is not checked again here, so the caller must have verified the bytes first.
 */
#include "updater/install.h"

#include "platform/update_install.h"

namespace updater {

std::expected<void, UpdaterError> install(std::string_view verified_artifact,
                                          const std::filesystem::path& target) {
    if (target.empty()) {
        return std::unexpected(
            UpdaterError{UpdaterError::Kind::install_io, "the program's location is unknown"});
    }
    if (auto done = platform::install_update(verified_artifact, target); !done) {
        return std::unexpected(UpdaterError{UpdaterError::Kind::install_io, done.error().message()});
    }
    return {};
}

}  // namespace updater
