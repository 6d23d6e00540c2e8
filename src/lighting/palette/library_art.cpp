/*
 * Finds the most recently modified copy of a named file in an app's cache folder, looking in the
 * folder itself and one level below it. Candidate paths are built without checking that the files
 * exist; reading the modification time is what weeds out the missing ones. File system errors are
 * taken as error codes, so a missing folder simply ends in no result.
 */
#include "lighting/palette/library_art.h"

#include <string>
#include <system_error>
#include <vector>

#include "steam_local/steam_dir.h"

namespace lighting::palette {

namespace {

// The file in the app folder first, then one per subfolder in listing order; unreadable entries add nothing.
std::vector<std::filesystem::path> candidates(const std::filesystem::path& app_folder,
                                              std::string_view name) {
    std::vector<std::filesystem::path> found{app_folder / name};
    std::error_code ec;
    std::filesystem::directory_iterator it(app_folder, ec);
    // If the folder cannot be opened the loop never starts, and a failed increment ends it with
    // the paths found so far.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        // A separate code, so that one entry whose type cannot be read does not stop the listing.
        std::error_code type_ec;
        if (it->is_directory(type_ec) && !type_ec) {
            found.push_back(it->path() / name);
        }
    }
    return found;
}

}  // namespace

std::optional<std::filesystem::path> find_library_art_in(const std::filesystem::path& steam,
                                                         std::uint32_t app_id, std::string_view name) {
    const auto app_folder = steam / "appcache" / "librarycache" / std::to_string(app_id);
    std::optional<std::filesystem::path> best;
    std::filesystem::file_time_type best_time;
    for (auto& candidate : candidates(app_folder, name)) {
        std::error_code ec;
        const auto modified = std::filesystem::last_write_time(candidate, ec);
        if (ec) {
            continue;
        }
        // `>=` so that a later candidate wins a tie.
        if (!best || modified >= best_time) {
            best = std::move(candidate);
            best_time = modified;
        }
    }
    return best;
}

std::optional<std::filesystem::path> find_library_art(std::uint32_t app_id, std::string_view name) {
    const auto steam = steam_local::steam_dir();
    if (!steam) {
        return std::nullopt;
    }
    return find_library_art_in(*steam, app_id, name);
}

}  // namespace lighting::palette
