// XDG base directories: $XDG_DATA_HOME, $XDG_CONFIG_HOME and $XDG_CACHE_HOME when they hold an absolute
// path (a relative one is ignored, as the XDG rules say), else ~/.local/share, ~/.config and ~/.cache.
#include "platform/paths.h"

#include <cstdlib>
#include <optional>

namespace platform {

namespace {

// Unset, empty and relative values all give nullopt, so callers have a single fallback case.
std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    std::filesystem::path path(value);
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    return path;
}

// The identifier is appended in both cases. With "app" and XDG_DATA_HOME=/data the result is
// /data/app; with the variable unset and home /home/u it is /home/u/.local/share/app. The home
// directory is looked up only when the variable gives nothing, so its error cannot spoil a usable
// setting. Nothing is created here.
std::expected<std::filesystem::path, PathError> app_dir(const char* variable, const char* under_home,
                                                        std::string_view identifier) {
    if (auto set = absolute_env(variable)) {
        return *set / identifier;
    }
    auto home = home_dir();
    if (!home) {
        return std::unexpected(home.error());
    }
    return *home / under_home / identifier;
}

}  // namespace

std::expected<std::filesystem::path, PathError> app_data_dir(std::string_view identifier) {
    return app_dir("XDG_DATA_HOME", ".local/share", identifier);
}

std::expected<std::filesystem::path, PathError> app_config_dir(std::string_view identifier) {
    return app_dir("XDG_CONFIG_HOME", ".config", identifier);
}

std::expected<std::filesystem::path, PathError> app_cache_dir(std::string_view identifier) {
    return app_dir("XDG_CACHE_HOME", ".cache", identifier);
}

// Unlike the other directories, XDG_RUNTIME_DIR is returned without the identifier, so file names
// put there must be distinct from other programs'. The fallback is the cache directory, which does
// include it.
std::expected<std::filesystem::path, PathError> runtime_dir(std::string_view identifier) {
    if (auto runtime = absolute_env("XDG_RUNTIME_DIR")) {
        return *runtime;
    }
    return app_cache_dir(identifier);
}

}  // namespace platform
