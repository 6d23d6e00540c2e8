#pragma once
// The per-user folders of the application: data, config and cache, each named by the application
// identifier inside the platform's own location.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

enum class PathError {
    // Neither the platform's variable nor a home directory gives the folder.
    no_home,
};

// The resolver's message, carried by "app_data_dir_error: {}".
[[nodiscard]] std::string_view path_error_message(PathError error);

[[nodiscard]] std::expected<std::filesystem::path, PathError> app_data_dir(std::string_view identifier);
[[nodiscard]] std::expected<std::filesystem::path, PathError> app_config_dir(std::string_view identifier);
[[nodiscard]] std::expected<std::filesystem::path, PathError> app_cache_dir(std::string_view identifier);
// The folder for the program's sockets and locks, private to the user. Linux: $XDG_RUNTIME_DIR itself when
// it holds an absolute path (the system makes it private to the user), else the application's cache folder.
// macOS: the application's cache folder.
[[nodiscard]] std::expected<std::filesystem::path, PathError> runtime_dir(std::string_view identifier);
// The user's home folder: $HOME when it holds an absolute path, else the password database's entry for
// this user when that is absolute; no_home otherwise.
[[nodiscard]] std::expected<std::filesystem::path, PathError> home_dir();

}  // namespace platform
