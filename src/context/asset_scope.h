#pragma once
// The scope of the asset protocol: the page may read exactly the regular files directly inside the
// backgrounds folder of the application data directory, and nothing else.

#include <expected>
#include <filesystem>
#include <string_view>

namespace context {

enum class AssetDenial {
    forbidden,  // outside the scope: answered 403
    not_found,  // inside the scope but missing: answered 404
};

// The folder the scope covers.
[[nodiscard]] std::filesystem::path backgrounds_dir(const std::filesystem::path& app_data_dir);

// `url_path` is the asset URL's path still percent-encoded: "/" followed by the absolute file path encoded
// as one component ("/%2Fhome%2Fu%2F...%2Fbackgrounds%2Fa.png"). Both that path and the folder are made
// canonical (symlinks resolved, "." and ".." removed) before the check, so "..", encoded slashes, subfolders
// and symlinks that lead out are all forbidden. The result is the canonical file to serve.
[[nodiscard]] std::expected<std::filesystem::path, AssetDenial> resolve_asset(
    std::string_view url_path, const std::filesystem::path& backgrounds);

}  // namespace context
