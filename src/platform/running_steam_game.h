#pragma once
// The Steam game running now, read from the process list: the Steam client starts every game under its
// launch wrapper, whose command line carries "SteamLaunch" and "AppId=<id>" before a "--".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace platform {

// The app id that a launch wrapper's argv names, or none when the argv is not such a wrapper's or the id
// is not a decimal app id from 1 to 4294967295.
[[nodiscard]] std::optional<std::uint32_t> steam_launch_app_id(const std::vector<std::string_view>& argv);

// The app id of the game under the most recently started launch wrapper among the processes of `owner` in
// a proc tree laid out as /proc (<root>/<pid>/cmdline and stat); unreadable entries are passed over.
[[nodiscard]] std::optional<std::uint32_t> running_steam_app_in(const std::filesystem::path& proc_root,
                                                                uid_t owner);

// This user's running Steam game; none where the system has no process list to read.
[[nodiscard]] std::optional<std::uint32_t> running_steam_app();

}  // namespace platform
