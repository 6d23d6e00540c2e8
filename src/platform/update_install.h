#pragma once
// Where a self-update goes and how it is put in place. Linux: the update artifact is the program's
// executable, which replaces the running one by an atomic rename. macOS: the artifact is a .tar.gz of the
// .app bundle, which replaces the running bundle.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// The update manifest's name of this build's platform: "linux-x86_64", "darwin-aarch64", ...
[[nodiscard]] std::string_view update_platform_key();

// What an update replaces: the running executable (Linux) or its .app bundle (macOS), with links resolved.
// Call it at start, before an install has renamed anything over it.
[[nodiscard]] std::expected<std::filesystem::path, std::error_code> update_target();

// Puts the verified artifact in place of `target`. On failure `target` is as it was.
[[nodiscard]] std::expected<void, std::error_code> install_update(std::string_view artifact,
                                                                  const std::filesystem::path& target);

// ---- the pieces shared by the platforms (plain POSIX, tested on every platform) ----

// Writes `bytes` to a new file beside `target` (same folder, so the rename stays on one file system),
// flushes it to disk, gives it the target's permission bits plus the owner's run bit (0755 when there is
// no target yet), renames it over `target` and flushes the folder. The temp file is removed on failure.
[[nodiscard]] std::expected<void, std::error_code> replace_executable(const std::filesystem::path& target,
                                                                      std::string_view bytes);

// The .app bundle that holds `executable` (".../Name.app/Contents/MacOS/name"); empty when it is not in one.
[[nodiscard]] std::filesystem::path bundle_of(const std::filesystem::path& executable);

// Swaps the folder `replacement` in for the folder `bundle` (both in one parent folder): the old bundle is
// moved aside, the new one renamed into its place, and the old one deleted. When the second rename fails the
// old bundle is moved back.
[[nodiscard]] std::expected<void, std::error_code> replace_bundle(const std::filesystem::path& replacement,
                                                                  const std::filesystem::path& bundle);

}  // namespace platform
