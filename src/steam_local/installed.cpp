#include "steam_local/installed.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "runtime/text/json.h"
#include "runtime/text/unicode_case.h"
#include "steam_local/file_text.h"
#include "steam_local/last_played.h"
#include "steam_local/library_folders.h"
#include "steam_local/steam_dir.h"

namespace steam_local {
namespace {

namespace fs = std::filesystem;

struct ManifestFile {
    std::string name;
    fs::path path;
};

// The manifest files of one "steamapps" folder, by file name so that the scan does not depend on the
// order the file system lists them in. Empty when the folder cannot be listed.
std::vector<ManifestFile> manifest_files(const fs::path& steamapps) {
    std::vector<ManifestFile> files;
    std::error_code ec;
    fs::directory_iterator it(steamapps, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (manifest_app_id(name)) {
            files.push_back(ManifestFile{std::move(name), it->path()});
        }
    }
    std::ranges::sort(files, {}, &ManifestFile::name);
    return files;
}

void scan_library(const fs::path& library, std::vector<InstalledSteamGame>& out) {
    const fs::path steamapps = library / "steamapps";
    for (const ManifestFile& file : manifest_files(steamapps)) {
        // The file that matched is the one read; for "+" names that differs from the rebuilt name below.
        const auto text = read_text_file(file.path);
        if (!text) {
            continue;
        }
        auto game = game_from_manifest(*text);
        if (!game) {
            continue;
        }
        // LastPlayed comes from the manifest named after the app id inside the file, not the file name.
        // That is nearly always the file just read, whose text then serves again.
        const std::string named = manifest_file_name(game->app_id);
        const auto last_played =
            named == file.name ? last_played_in_text(*text) : manifest_last_played(steamapps / named);
        if (last_played && *last_played > 0) {
            game->last_played = last_played;
        }
        out.push_back(std::move(*game));
    }
}

}  // namespace

std::vector<InstalledSteamGame> installed_games_in(const fs::path& steam_dir) {
    std::vector<InstalledSteamGame> games;
    const auto list = read_text_file(library_list_file(steam_dir));
    if (!list) {
        return games;
    }
    const auto libraries = library_paths_in(*list);
    if (!libraries) {
        return games;
    }
    for (const fs::path& library : *libraries) {
        scan_library(library, games);
    }
    sort_by_name(games);
    return games;
}

std::vector<InstalledSteamGame> installed_games() {
    try {
        const auto dir = steam_dir();
        if (!dir) {
            return {};
        }
        return installed_games_in(*dir);
    } catch (...) {
        // Only allocation or path-conversion failures land here; the scan promises a list either way.
        return {};
    }
}

void sort_by_name(std::vector<InstalledSteamGame>& games) {
    runtime::unicode::sort_by_lowered(
        games, [](const InstalledSteamGame& g) -> const std::string& { return g.name; });
}

nlohmann::ordered_json to_json(const std::vector<InstalledSteamGame>& games) {
    return runtime::json::array_of(games, [](const auto& g) {
        nlohmann::ordered_json o;
        o["app_id"] = g.app_id;
        o["name"] = g.name;
        o["size_bytes"] = runtime::json::or_null(g.size_bytes);
        o["state_flags"] = g.state_flags;
        o["last_updated"] = runtime::json::or_null(g.last_updated);
        o["fully_installed"] = g.fully_installed;
        o["build_id"] = runtime::json::or_null(g.build_id);
        o["last_played"] = runtime::json::or_null(g.last_played);
        o["bytes_to_download"] = runtime::json::or_null(g.bytes_to_download);
        o["bytes_downloaded"] = runtime::json::or_null(g.bytes_downloaded);
        return o;
    });
}

}  // namespace steam_local
