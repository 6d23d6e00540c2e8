/*
 * Maps an asset URL path to a file directly inside the backgrounds folder, or says why it may not
 * be served. The path is decoded, made canonical and compared with the folder before the file's
 * type is looked at, so a missing file outside the folder is forbidden, not reported as missing.
 */
#include "context/asset_scope.h"

#include "runtime/text/percent_encoding.h"

namespace context {

std::filesystem::path backgrounds_dir(const std::filesystem::path& app_data_dir) {
    return app_data_dir / "backgrounds";
}

std::expected<std::filesystem::path, AssetDenial> resolve_asset(std::string_view url_path,
                                                                const std::filesystem::path& backgrounds) {
    if (url_path.starts_with('/')) {
        url_path.remove_prefix(1);
    }
    const std::string decoded = runtime::percent_encoding::decode_component(url_path);
    // A NUL would cut the path short in every system call after this check.
    if (decoded.empty() || decoded.find('\0') != std::string::npos) {
        return std::unexpected(AssetDenial::forbidden);
    }
    const std::filesystem::path requested(decoded);
    // A relative path would otherwise be resolved against the current directory.
    if (!requested.is_absolute()) {
        return std::unexpected(AssetDenial::forbidden);
    }
    std::error_code error;
    const auto folder = std::filesystem::weakly_canonical(backgrounds, error);
    if (error) {
        return std::unexpected(AssetDenial::forbidden);
    }
    // The weak form accepts a path whose last parts do not exist, which lets a missing file get as
    // far as the not_found answer.
    const auto file = std::filesystem::weakly_canonical(requested, error);
    if (error || file.parent_path() != folder || file.filename().empty()) {
        return std::unexpected(AssetDenial::forbidden);
    }
    const auto status = std::filesystem::status(file, error);
    // Tested before error, because status may set the error code for a missing file too.
    if (status.type() == std::filesystem::file_type::not_found) {
        return std::unexpected(AssetDenial::not_found);
    }
    if (error || status.type() != std::filesystem::file_type::regular) {
        return std::unexpected(AssetDenial::forbidden);
    }
    return file;
}

}  // namespace context
