// The per-user folders on macOS: data and configuration under ~/Library/Application Support/ID, cache under
// ~/Library/Caches/ID.
#include "platform/paths.h"

namespace platform {

namespace {

// Only builds the path and creates nothing: with home /Users/me, "Caches" and "app" give
// /Users/me/Library/Caches/app. `identifier` must be relative, because path's operator/ drops
// everything before an absolute right-hand side. A failure to find the home folder is passed on.
std::expected<std::filesystem::path, PathError> under_library(const char* folder,
                                                              std::string_view identifier) {
    auto home = home_dir();
    if (!home) {
        return std::unexpected(home.error());
    }
    return *home / "Library" / folder / identifier;
}

}  // namespace

std::expected<std::filesystem::path, PathError> app_data_dir(std::string_view identifier) {
    return under_library("Application Support", identifier);
}

std::expected<std::filesystem::path, PathError> app_config_dir(std::string_view identifier) {
    return under_library("Application Support", identifier);
}

std::expected<std::filesystem::path, PathError> app_cache_dir(std::string_view identifier) {
    return under_library("Caches", identifier);
}

// Shares the cache folder, so file names used for runtime and cache must not collide.
std::expected<std::filesystem::path, PathError> runtime_dir(std::string_view identifier) {
    return app_cache_dir(identifier);
}

}  // namespace platform
