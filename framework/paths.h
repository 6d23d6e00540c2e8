#pragma once
// Per-user folders of an application, from the XDG base-directory variables and the app's identifier.

#include <filesystem>
#include <optional>
#include <string_view>

namespace framework::paths {

// $XDG_DATA_HOME/ID, else ~/.local/share/ID; nothing when neither variable nor HOME is usable.
[[nodiscard]] std::optional<std::filesystem::path> data_dir(std::string_view identifier);
// $XDG_CONFIG_HOME/ID, else ~/.config/ID.
[[nodiscard]] std::optional<std::filesystem::path> config_dir(std::string_view identifier);
// $XDG_RUNTIME_DIR (private to the user by the system's rules), else the user's cache folder for ID.
[[nodiscard]] std::optional<std::filesystem::path> runtime_dir(std::string_view identifier);

}  // namespace framework::paths
