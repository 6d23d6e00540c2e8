#pragma once
// A process list laid out as /proc for the running-game probe: <root>/<pid>/cmdline (argv, each word
// NUL-ended) and <root>/<pid>/stat with the start time in field 22.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

void write_process(const std::filesystem::path& root, int pid, const std::vector<std::string>& argv,
                   std::uint64_t start_ticks);

// A launch wrapper's argv as the Steam client starts a game: reaper, "SteamLaunch", "AppId=<app>", "--",
// the game.
[[nodiscard]] std::vector<std::string> steam_launch_argv(const std::string& app_id_word);

}  // namespace test_support
