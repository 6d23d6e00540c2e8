#pragma once
// The custom background commands and the log-folder command. Each may block (a copy of up to 50 MiB, the
// opener), so callers run them off the main thread; each records its failure and gives the rejection text.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "backgrounds/background_file.h"

namespace db {
class Db;
}

namespace backgrounds {

// The framework's path resolver for the application data directory; its error text on failure.
using AppDataDirResolver = std::function<std::expected<std::filesystem::path, std::string>()>;

// Shows a folder in the desktop's file manager and waits for the opener's verdict (the system opener in the
// running program); the error text on failure.
using FolderOpener = std::function<std::expected<void, std::string>(const std::filesystem::path&)>;

// The application data directory. On failure records "app_data_dir_error" under "app" and gives
// "app_data_dir_error: <resolver's text>".
[[nodiscard]] std::expected<std::filesystem::path, std::string> app_data_dir(
    const AppDataDirResolver& resolve);

// The folder that holds the copies of chosen images.
[[nodiscard]] std::filesystem::path background_folder(const std::filesystem::path& app_data_dir);

// Deletes the image that a theme_background value names; a value naming none, or a file already gone, is
// success.
[[nodiscard]] std::expected<void, BackgroundError> remove_custom_background(
    const std::filesystem::path& app_data_dir, std::string_view value);

// Copies the chosen image under a new UUID name and stores it as theme_background. The image it replaces
// is deleted only once the new value is stored, so a refused image never costs the current background.
[[nodiscard]] std::expected<void, std::string> theme_background_set_custom(const AppDataDirResolver& resolve,
                                                                           db::Db& db, std::string_view path);

// Deletes the current custom image and stores "default".
[[nodiscard]] std::expected<void, std::string> theme_background_clear(const AppDataDirResolver& resolve,
                                                                      db::Db& db);

// The absolute path of the current custom image, or none when there is no custom background or its file
// is missing. Bytes of the path that are not UTF-8 become U+FFFD.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> theme_background_path(
    const AppDataDirResolver& resolve, db::Db& db);

// Creates the log folder when missing and opens it with the system opener. An open that failed once `stop`
// was requested (the opener's wait given up at the exit) fails without a record: the stop caused it.
[[nodiscard]] std::expected<void, std::string> error_log_reveal(const AppDataDirResolver& resolve,
                                                                const FolderOpener& open_folder,
                                                                const std::stop_token& stop = {});

}  // namespace backgrounds
