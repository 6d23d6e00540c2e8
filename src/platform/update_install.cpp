#include "platform/update_install.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::error_code last_error() {
    return {errno, std::generic_category()};
}

// Closes the descriptor on every path out; the close result matters only where it is checked explicitly.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int release() {
        const int out = fd;
        fd = -1;
        return out;
    }
};

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::expected<void, std::error_code> sync_folder(const std::filesystem::path& folder) {
    Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0 || ::fsync(dir.fd) != 0) {
        return std::unexpected(last_error());
    }
    return {};
}

}  // namespace

std::expected<void, std::error_code> replace_executable(const std::filesystem::path& target,
                                                        std::string_view bytes) {
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    mode_t mode = 0755;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        // Keep who may read and run it; never carry set-id bits over to new code.
        mode = (existing.st_mode & 0777) | S_IXUSR;
    }
    std::string temp = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
    Fd file{::mkstemp(temp.data())};
    if (file.fd < 0) {
        return std::unexpected(last_error());
    }
    const auto fail = [&temp](std::error_code code) {
        ::unlink(temp.c_str());
        return std::unexpected(code);
    };
    if (!write_all(file.fd, bytes) || ::fsync(file.fd) != 0 || ::fchmod(file.fd, mode) != 0) {
        return fail(last_error());
    }
    if (::close(file.release()) != 0) {
        return fail(last_error());
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        return fail(last_error());
    }
    // The new program is in place; flushing the folder makes the rename itself survive a power cut.
    return sync_folder(folder);
}

std::filesystem::path bundle_of(const std::filesystem::path& executable) {
    const std::filesystem::path macos = executable.parent_path();
    const std::filesystem::path contents = macos.parent_path();
    const std::filesystem::path bundle = contents.parent_path();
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
