#pragma once
// One installed Steam game as its app manifest describes it, and the rules that pick manifest files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace steam_local {

// Fields in the order of the installed-games JSON.
struct InstalledSteamGame {
    std::uint32_t app_id = 0;
    std::string name;
    std::optional<std::uint64_t> size_bytes;
    std::uint64_t state_flags = 0;
    std::optional<std::int64_t> last_updated;
    bool fully_installed = false;
    std::optional<std::uint64_t> build_id;
    std::optional<std::int64_t> last_played;
    std::optional<std::uint64_t> bytes_to_download;
    std::optional<std::uint64_t> bytes_downloaded;

    bool operator==(const InstalledSteamGame&) const = default;
};

// Bit of StateFlags that Steam sets once every byte of the app is on disk.
inline constexpr std::uint64_t kStateFullyInstalled = 4;

// The app id of a file named exactly "appmanifest_<decimal u32>.acf" (a leading "+" allowed); none for any
// other name.
[[nodiscard]] std::optional<std::uint32_t> manifest_app_id(std::string_view file_name);

// "appmanifest_<id>.acf" for an app id.
[[nodiscard]] std::string manifest_file_name(std::uint32_t app_id);

// The game described by a manifest's text, without last_played (which comes from the line scan). None
// when the text does not parse, or lacks a numeric appid or an installdir. Numeric fields that do not
// parse count as absent (StateFlags as 0).
[[nodiscard]] std::optional<InstalledSteamGame> game_from_manifest(std::string_view text);

}  // namespace steam_local
