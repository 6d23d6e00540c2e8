#pragma once
// Opening a path that must be a regular file without waiting on whatever it turns out to be: a FIFO or a
// device opened the usual way waits for its other end, for good when none comes. The open is non-blocking
// and the descriptor's type is checked before anything is read or written through it.

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/types.h>

#include "platform/fd.h"

namespace platform {

// Opens `path` with `flags` (O_RDONLY, or O_WRONLY with O_APPEND and O_CREAT, say), never waiting on the
// open, close-on-exec; anything but a regular file is closed again and refused with errc::not_supported.
// The descriptor returned is in blocking mode.
[[nodiscard]] std::expected<Fd, std::error_code> open_regular_file(const std::filesystem::path& path,
                                                                   int flags, mode_t mode = 0666);

// The whole content of a regular file, refused as open_regular_file refuses.
[[nodiscard]] std::expected<std::string, std::error_code> read_regular_file(
    const std::filesystem::path& path);

}  // namespace platform
