#pragma once
// The empty file in the Steam folder that makes the Steam client open its debugging endpoint at its next
// start. Plain blocking file-system calls, made on the caller's thread.

#include <expected>
#include <filesystem>
#include <string_view>

#include "steam_cdp/error.h"

namespace steam_cdp {

inline constexpr std::string_view kMarkerName = ".cef-enable-remote-debugging";

// The Steam folder as the installed-games scan finds it; NotInstalled when there is none.
[[nodiscard]] std::expected<std::filesystem::path, SteamCdpError> steam_dir();

// True when the Steam folder exists and holds an entry of the marker's name (links followed).
[[nodiscard]] bool marker_exists();

// Makes the marker's presence match `enabled`: creates an empty file or deletes the entry. An entry already
// present while enabling (whatever its kind) or absent while disabling is left alone. NotInstalled or Io.
[[nodiscard]] std::expected<void, SteamCdpError> set_marker(bool enabled);

}  // namespace steam_cdp
