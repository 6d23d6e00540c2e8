#pragma once
// The Steam client's list of library folders: "steamapps/libraryfolders.vdf" in the Steam directory.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace steam_local {

enum class LibraryListError { unreadable, unparseable };

// The "path" of every object-valued entry of the root object, in file order. Entries of other shapes (a
// root-level "contentstatsid" string, the old format's bare path strings) are skipped rather than failing
// the file.
[[nodiscard]] std::expected<std::vector<std::filesystem::path>, LibraryListError> library_paths_in(
    std::string_view vdf_text);

// The library folder whose "apps" object lists the app; none when no library lists it.
[[nodiscard]] std::expected<std::optional<std::filesystem::path>, LibraryListError> app_library_in(
    std::string_view vdf_text, std::uint32_t app_id);

[[nodiscard]] std::filesystem::path library_list_file(const std::filesystem::path& steam_dir);

// app_library_in over the Steam directory's list file.
[[nodiscard]] std::expected<std::optional<std::filesystem::path>, LibraryListError> find_app_library(
    const std::filesystem::path& steam_dir, std::uint32_t app_id);

}  // namespace steam_local
