/*
 * Keeps a file in the Steam directory whose presence is its whole message. The directory is looked
 * up anew for each operation, and when there is none set_marker fails with NotInstalled while
 * marker_exists answers false.
 */
#include "steam_cdp/marker.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "steam_local/steam_dir.h"

namespace steam_cdp {
namespace {

namespace fs = std::filesystem;

// Call it right after the failing function, before anything else can change errno. The fallback
// covers a failure that left errno at 0, since an error code of 0 would read as success.
std::error_code last_errno_or(std::errc fallback) {
    const int code = errno;
    return code != 0 ? std::error_code(code, std::generic_category()) : std::make_error_code(fallback);
}

// Creates or truncates `path` to an empty file.
std::expected<void, SteamCdpError> write_empty(const fs::path& path) {
    // Cleared first so that a value left by an earlier call is not reported as the cause.
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return std::unexpected(SteamCdpError::io_error(last_errno_or(std::errc::io_error)));
    }
    errno = 0;
    if (std::fclose(file) != 0) {
        return std::unexpected(SteamCdpError::io_error(last_errno_or(std::errc::io_error)));
    }
    return {};
}

}  // namespace

std::expected<fs::path, SteamCdpError> steam_dir() {
    auto dir = steam_local::steam_dir();
    if (!dir) {
        return std::unexpected(SteamCdpError{SteamCdpError::Kind::NotInstalled});
    }
    return std::move(*dir);
}

bool marker_exists() {
    const auto dir = steam_dir();
    if (!dir) {
        return false;
    }
    std::error_code ec;
    // The overload with an error code does not throw; a path that cannot be examined gives false.
    return fs::exists(*dir / kMarkerName, ec);
}

std::expected<void, SteamCdpError> set_marker(bool enabled) {
    const auto dir = steam_dir();
    if (!dir) {
        return std::unexpected(dir.error());
    }
    const fs::path marker = *dir / kMarkerName;
    std::error_code ec;
    const bool present = fs::exists(fs::status(marker, ec));
    // Asking for the present state changes nothing, so an existing marker is not truncated.
    if (present == enabled) {
        return {};
    }
    if (enabled) {
        return write_empty(marker);
    }
    // remove returns false without an error when the file is already gone, so a marker deleted
    // since the check above still counts as success.
    if (!fs::remove(marker, ec) && ec) {
        return std::unexpected(SteamCdpError::io_error(ec));
    }
    return {};
}

}  // namespace steam_cdp
