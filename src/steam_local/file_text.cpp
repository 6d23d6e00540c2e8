#include "steam_local/file_text.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/blocking.h"
#include "platform/fd.h"

namespace steam_local {

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    platform::blocking::check("library scan file read");
    const platform::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.open()) {
        return std::nullopt;
    }
    std::string out;
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace steam_local
