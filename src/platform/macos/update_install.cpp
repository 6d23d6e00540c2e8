/*
 * Replaces an application bundle with the one packed in a gzipped tar archive. update_target finds
 * the bundle around the running executable; install_update unpacks the archive into a fresh
 * folder, takes the single .app there and hands it to replace_bundle. Failures come back as error
 * codes, and the work folder is removed once it is no longer needed.
 */
#include "platform/update_install.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/executable_path.h"
#include "platform/process.h"

namespace platform {

namespace {

std::error_code errno_code(int value) {
    return {value, std::generic_category()};
}

// The one .app folder that the archive held.
std::expected<std::filesystem::path, std::error_code> only_app_in(const std::filesystem::path& folder) {
    std::filesystem::path found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_directory(error) && entry.path().extension() == ".app") {
            // A second .app makes the choice ambiguous, so it fails with EINVAL; entries that are
            // not .app folders are skipped.
            if (!found.empty()) {
                return std::unexpected(errno_code(EINVAL));
            }
            found = entry.path();
        }
    }
    if (error) {
        return std::unexpected(error);
    }
    if (found.empty()) {
        return std::unexpected(errno_code(ENOENT));
    }
    return found;
}

}  // namespace

std::string_view update_platform_key() {
#if defined(__aarch64__) || defined(__arm64__)
    return "darwin-aarch64";
#else
    return "darwin-x86_64";
#endif
}

std::expected<std::filesystem::path, std::error_code> update_target() {
    const auto executable = executable_path();
    if (!executable) {
        return std::unexpected(executable.error());
    }
    auto bundle = bundle_of(*executable);
    // An empty path from bundle_of leaves nothing to replace, which is reported as ENOENT.
    if (bundle.empty()) {
        return std::unexpected(errno_code(ENOENT));
    }
    return bundle;
}

std::expected<void, std::error_code> install_update(std::string_view artifact,
                                                    const std::filesystem::path& target) {
    // Unpack beside the bundle, so the final swap is a rename within one folder.
    std::string work = (target.parent_path() / ".lumenhaven-update-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in `work` itself, so `folder` can be built only
    // afterwards.
    if (::mkdtemp(work.data()) == nullptr) {
        return std::unexpected(errno_code(errno));
    }
    const std::filesystem::path folder(work);
    std::error_code ignored;
    const auto cleanup = [&] { std::filesystem::remove_all(folder, ignored); };
    {
        std::ofstream out(folder / "update.tar.gz", std::ios::binary);
        out.write(artifact.data(), static_cast<std::streamsize>(artifact.size()));
        // Flushing here brings out a failed open or write too; the scope's end then closes the
        // file before tar reads it.
        if (!out.flush()) {
            cleanup();
            return std::unexpected(errno_code(EIO));
        }
    }
    const std::filesystem::path unpacked = folder / "unpacked";
    std::filesystem::create_directory(unpacked, ignored);
    process::Command tar;
    tar.argv = {"/usr/bin/tar", "-xzf", (folder / "update.tar.gz").string(), "-C", unpacked.string()};
    const auto finished = process::run(tar);
    if (!finished || !finished->success()) {
        cleanup();
        // A tar that never ran gives its own error; one that ran and failed gives EIO.
        return std::unexpected(finished ? errno_code(EIO) : finished.error());
    }
    auto app = only_app_in(unpacked);
    if (!app) {
        cleanup();
        return std::unexpected(app.error());
    }
    auto replaced = replace_bundle(*app, target);
    // Cleanup waits until after the swap because the new bundle lies inside `folder` until then.
    cleanup();
    return replaced;
}

}  // namespace platform
