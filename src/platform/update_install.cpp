#include "platform/update_install.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"

namespace platform {

namespace {

std::error_code last_error() {
    return {errno, std::generic_category()};
}

}  // namespace

std::expected<void, std::error_code> replace_executable(const std::filesystem::path& target,
                                                        std::string_view bytes) {
    unsigned mode = 0755;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        // Keep who may read and run it; never carry set-id bits over to new code (the atomic write drops
        // them).
        mode = (existing.st_mode & 0777) | S_IXUSR;
    }
    return write_file_atomically(target, bytes, mode);
}

std::filesystem::path bundle_of(const std::filesystem::path& executable) {
    const std::filesystem::path macos = executable.parent_path();
    const std::filesystem::path contents = macos.parent_path();
    std::filesystem::path bundle = contents.parent_path();
    if (macos.filename() != "MacOS" || contents.filename() != "Contents" || bundle.extension() != ".app") {
        return {};
    }
    return bundle;
}

std::expected<void, std::error_code> replace_bundle(const std::filesystem::path& replacement,
                                                    const std::filesystem::path& bundle) {
    std::string aside = (bundle.parent_path() / ("." + bundle.filename().string() + ".old-XXXXXX")).string();
    if (::mkdtemp(aside.data()) == nullptr) {
        return std::unexpected(last_error());
    }
    // rename() replaces an empty folder, so the fresh unique name from mkdtemp is safe to move onto.
    if (::rename(bundle.c_str(), aside.c_str()) != 0) {
        const auto code = last_error();
        ::rmdir(aside.c_str());
        return std::unexpected(code);
    }
    if (::rename(replacement.c_str(), bundle.c_str()) != 0) {
        const auto code = last_error();
        ::rename(aside.c_str(), bundle.c_str());
        return std::unexpected(code);
    }
    std::error_code ignored;
    // Leftovers of the old bundle waste space but harm nothing; the new bundle is already in place.
    std::filesystem::remove_all(aside, ignored);
    return sync_folder(bundle.parent_path());
}

}  // namespace platform
