#pragma once
// Where the Battle.net agent keeps its files on this system, and how its launcher is started.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct BattlenetPlaces {
    // The agent's folder (aggregate.json, product.db); none when it cannot be placed (no home).
    std::optional<std::filesystem::path> agent_dir;
    // The Wine prefix that holds the agent; none where the launcher runs natively.
    std::optional<std::filesystem::path> wine_prefix;
};

// macOS: the shared agent folder. Linux: the agent inside the Wine prefix ($WINEPREFIX when it holds an
// absolute path, else ~/.wine), read once per call.
[[nodiscard]] BattlenetPlaces battlenet_places();

// The Linux side of battlenet_places for a given prefix.
[[nodiscard]] BattlenetPlaces wine_battlenet_places(const std::filesystem::path& prefix);

// A path as the agent writes it, seen from this system. Inside a Wine prefix, "<letter>:<rest>" names
// <prefix>/dosdevices/<letter lower-cased>:/<rest with "\" as "/">; every other path stays as it is.
[[nodiscard]] std::filesystem::path agent_path(const BattlenetPlaces& places, std::string_view path);

// The launcher application in its install folder (already seen from this system): "Battle.net.exe"
// under Wine, the "Battle.net.app" bundle on macOS.
[[nodiscard]] std::filesystem::path launcher_app(const BattlenetPlaces& places,
                                                 const std::filesystem::path& install_dir);

// The command line that starts the launcher at `app` on the game `uid`. Under Wine: `wine_program`, the
// app, "--game=<uid>". Natively (macOS): /usr/bin/open -a <app> --args --game=<uid>.
[[nodiscard]] std::vector<std::string> launcher_argv(const BattlenetPlaces& places,
                                                     const std::filesystem::path& app, std::string_view uid,
                                                     std::string_view wine_program);

}  // namespace platform
