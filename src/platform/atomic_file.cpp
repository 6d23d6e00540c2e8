/*
 * Writes new content beside the target and swaps it in by rename, in the order create, write as
 * often as needed, commit. Two members carry the state: an open file_ means writing can go on, and
 * a non-empty temporary_ means there is a file left to unlink. A failing system call in write, or
 * in commit up to the rename, goes through abandon, which clears both, so later calls return
 * bad_file_descriptor.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Must run straight after the failed call, before anything else can change errno.
std::error_code last_error() {
    return {errno, std::generic_category()};
}

// A bare name such as "a.txt" has an empty parent, and an empty path cannot be opened as a folder
// by sync_folder.
std::filesystem::path folder_of(const std::filesystem::path& target) {
    return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

}  // namespace

std::expected<AtomicFile, std::error_code> AtomicFile::create(const std::filesystem::path& target,
                                                              unsigned permissions) {
    // Hidden, and named after the target, so a leftover from a crash is recognisable and never read as
    // the real file.
    std::string temporary = (folder_of(target) / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    // mkostemp replaces the six X characters in place, so temporary holds the real file name from
    // here on.
    Fd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.open()) {
        return std::unexpected(last_error());
    }
    return AtomicFile(target, std::move(temporary), std::move(file), permissions);
}

AtomicFile::AtomicFile(std::filesystem::path target, std::string temporary, Fd file, unsigned permissions)
    : target_(std::move(target)),
      temporary_(std::move(temporary)),
      file_(std::move(file)),
      permissions_(permissions & 0777U) {}

// The source's name is emptied explicitly because a moved-from string need not be empty, and its
// destructor would then unlink the file this object now owns.
AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      file_(std::move(other.file_)),
      permissions_(other.permissions_) {}

AtomicFile::~AtomicFile() {
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

// The error arrives by value, captured before close and unlink can overwrite errno.
std::unexpected<std::error_code> AtomicFile::abandon(std::error_code error) {
    file_.reset();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    return std::unexpected(error);
}

std::expected<void, std::error_code> AtomicFile::write(std::string_view bytes) {
    if (!file_.open()) {
        return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
    }
    while (!bytes.empty()) {
        // A write may take only part of the bytes: if 4 of 10 are written, the loop goes on with
        // the other 6.
        const ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return abandon(last_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::expected<void, std::error_code> AtomicFile::commit() {
    if (!file_.open()) {
        return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
    }
    // The mode is set before the flush so that fsync covers it as well. fchmod ignores the umask.
    if (::fchmod(file_.get(), static_cast<mode_t>(permissions_)) != 0 || ::fsync(file_.get()) != 0) {
        return abandon(last_error());
    }
    // A close can report a write the file system deferred; only a clean close may replace the target.
    if (::close(file_.release()) != 0) {
        // release() has already emptied file_, so abandon does not close the same number twice,
        // when another thread might have reused it.
        return abandon(last_error());
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return abandon(last_error());
    }
    // The target is already replaced here, so an error from the folder flush does not mean that
    // the old content is still in place.
    temporary_.clear();
    return sync_folder(folder_of(target_));
}

std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           std::string_view bytes, unsigned permissions) {
    auto file = AtomicFile::create(target, permissions);
    if (!file) {
        return std::unexpected(file.error());
    }
    if (auto written = file->write(bytes); !written) {
        return written;
    }
    return file->commit();
}

std::expected<void, std::error_code> sync_folder(const std::filesystem::path& folder) {
    const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.open() || ::fsync(dir.get()) != 0) {
        return std::unexpected(last_error());
    }
    return {};
}

}  // namespace platform
