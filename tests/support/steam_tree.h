#pragma once
// A Steam client folder for tests, written under a temporary directory at run time (the library list holds
// absolute paths). Library 0 is the Steam folder itself, library 1 a second folder, library 2 a path that
// does not exist; the manifests cover the odd cases the scan must survive.

#include <cstdint>
#include <filesystem>
#include <string>

namespace test_support {

struct SteamTree {
    std::filesystem::path steam_dir;  // <root>/steam, also library 0
    std::filesystem::path library1;   // <root>/lib1
    std::filesystem::path missing;    // listed but never created
};

// Builds the tree under `root` (which must exist).
SteamTree make_steam_tree(const std::filesystem::path& root);

// Where library 0's manifest of `app_id` lies, for a test that puts something odd there (a FIFO, say).
std::filesystem::path manifest_path(const SteamTree& tree, std::uint32_t app_id);

// A manifest in Steam's usual layout: tab-indented, values quoted. Empty `name` or `installdir` leaves the
// key out; `extra` is appended inside the root object as written.
std::string manifest_text(std::uint32_t app_id, const std::string& name, const std::string& extra = "",
                          bool with_installdir = true);

}  // namespace test_support
