#pragma once
// Crash-safe file replacement: the new content goes to a temporary file in the target's folder (so the
// rename stays on one file system), is flushed to disk, renamed over the target, and the folder is flushed
// so the rename itself survives a power cut. A reader sees the old file or the new one, never a torn one.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/fd.h"

namespace platform {

// Permission bits of a file only its owner may read and write.
inline constexpr unsigned kOwnerOnly = 0600;

// A replacement being written. Dropped before commit(), it removes its temporary file and the target stays
// as it was.
class AtomicFile {
  public:
    // Starts a replacement of `target` whose file gets `permissions` (0777 bits only: set-id and sticky
    // bits are never given). The temporary file is owner-only until commit() sets them.
    [[nodiscard]] static std::expected<AtomicFile, std::error_code> create(
        const std::filesystem::path& target, unsigned permissions);

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&&) = delete;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // Appends all of `bytes`.
    [[nodiscard]] std::expected<void, std::error_code> write(std::string_view bytes);
    // Sets the permissions, flushes, closes and renames over the target, then flushes the folder. After a
    // failure before the rename the temporary file is gone and the target untouched.
    [[nodiscard]] std::expected<void, std::error_code> commit();

  private:
    AtomicFile(std::filesystem::path target, std::string temporary, Fd file, unsigned permissions);
    [[nodiscard]] std::unexpected<std::error_code> abandon(std::error_code error);

    std::filesystem::path target_;
    std::string temporary_;  // empty once renamed or removed
    Fd file_;
    unsigned permissions_;
};

// The whole replacement in one call: `bytes` become the content of `target`.
[[nodiscard]] std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                                         std::string_view bytes,
                                                                         unsigned permissions = 0644);

// Flushes a folder's entries (a rename or a new name in it) to disk.
[[nodiscard]] std::expected<void, std::error_code> sync_folder(const std::filesystem::path& folder);

}  // namespace platform
