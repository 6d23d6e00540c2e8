#pragma once
// The scan of installed Steam games over the client's library folders and app manifests. It reads files
// only, touches no shared state and never fails: anything missing or broken shortens the list.

#include <filesystem>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "steam_local/manifest.h"

namespace steam_local {

// Every game of every library listed in the Steam directory's library list, sorted by sort_by_name.
[[nodiscard]] std::vector<InstalledSteamGame> installed_games_in(const std::filesystem::path& steam_dir);

// installed_games_in the Steam directory; empty when there is none. Never throws.
[[nodiscard]] std::vector<InstalledSteamGame> installed_games();

// Stable sort on the names' full Unicode lower-case forms compared byte by byte.
void sort_by_name(std::vector<InstalledSteamGame>& games);

// The installed-games reply: one object per game, keys in field order, absent values as null.
[[nodiscard]] nlohmann::ordered_json to_json(const std::vector<InstalledSteamGame>& games);

}  // namespace steam_local
