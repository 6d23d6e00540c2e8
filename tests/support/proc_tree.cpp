/*
 * Writes the two files of a fake process entry, cmdline and stat, under a root folder the caller
 * chooses, and supplies a sample game-launch argv for the first.
 */
#include "support/proc_tree.h"

#include "support/temp_home.h"

namespace test_support {

void write_process(const std::filesystem::path& root, int pid, const std::vector<std::string>& argv,
                   std::uint64_t start_ticks) {
    const auto dir = root / std::to_string(pid);
    std::string cmdline;
    // The NUL follows the last word too; an empty argv gives an empty cmdline.
    for (const auto& word : argv) {
        cmdline += word;
        cmdline += '\0';
    }
    write_file(dir / "cmdline", cmdline);
    // The name field may hold spaces and ")"; fields 3 to 21 are zero here.
    std::string stat = std::to_string(pid) + " (a (b) c) S";
    // Eighteen zeros after the pid, name and state put start_ticks in field 22.
    for (int field = 4; field <= 21; ++field) {
        stat += " 0";
    }
    stat += " " + std::to_string(start_ticks) + " 123456 789\n";
    write_file(dir / "stat", stat);
}

std::vector<std::string> steam_launch_argv(const std::string& app_id_word) {
    return {"/home/u/.local/share/Steam/ubuntu12_32/reaper",
            "SteamLaunch",
            app_id_word,
            "--",
            "/home/u/.local/share/Steam/ubuntu12_32/steam-launch-wrapper",
            "--",
            "/games/hl2_linux",
            "-game",
            "tf"};
}

}  // namespace test_support
