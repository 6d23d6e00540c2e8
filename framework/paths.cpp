/*
 * Builds per-user folder paths from environment variables, with a fallback under HOME; nothing
 * here creates a folder or checks that it exists.
 */
#include "framework/paths.h"

#include <cstdlib>
#include <string>

namespace framework::paths {
namespace {

// An XDG variable counts only when it holds an absolute path; relative ones are to be ignored.
std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    // An empty value fails here too, since its first character is the terminator.
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> base(const char* variable, const char* home_relative) {
    if (auto dir = absolute_env(variable)) {
        return dir;
    }
    if (auto home = absolute_env("HOME")) {
        return *home / home_relative;
    }
    return std::nullopt;
}

}  // namespace

// With HOME=/home/u, XDG_DATA_HOME unset and the identifier "org.app", this gives
// /home/u/.local/share/org.app.
std::optional<std::filesystem::path> data_dir(std::string_view identifier) {
    auto dir = base("XDG_DATA_HOME", ".local/share");
    return dir ? std::optional(*dir / std::string(identifier)) : std::nullopt;
}

std::optional<std::filesystem::path> config_dir(std::string_view identifier) {
    auto dir = base("XDG_CONFIG_HOME", ".config");
    return dir ? std::optional(*dir / std::string(identifier)) : std::nullopt;
}

std::optional<std::filesystem::path> runtime_dir(std::string_view identifier) {
    // This folder is returned without the identifier, so different applications get the same one;
    // only the cache fallback adds it.
    if (auto dir = absolute_env("XDG_RUNTIME_DIR")) {
        return dir;
    }
    auto dir = base("XDG_CACHE_HOME", ".cache");
    return dir ? std::optional(*dir / std::string(identifier)) : std::nullopt;
}

}  // namespace framework::paths
