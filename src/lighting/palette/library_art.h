#pragma once
// Artwork the Steam client keeps for an app in its library cache.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace lighting::palette {

// The file called `name` for `app_id` under `steam`/appcache/librarycache/<app id>, directly in that folder
// or in one of its subfolders: the newest by modification time, the one met later on a tie. None when no
// candidate exists.
[[nodiscard]] std::optional<std::filesystem::path> find_library_art_in(const std::filesystem::path& steam,
                                                                       std::uint32_t app_id,
                                                                       std::string_view name);

// find_library_art_in the Steam client's folder on this machine; none when there is no Steam folder.
[[nodiscard]] std::optional<std::filesystem::path> find_library_art(std::uint32_t app_id,
                                                                    std::string_view name);

}  // namespace lighting::palette
