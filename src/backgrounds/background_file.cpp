/*
 * Holds the file-level steps behind custom backgrounds, with no knowledge of the database. One
 * part reads text: a setting value becomes a file name, a chosen path becomes a raw extension, and
 * that becomes a normalised one if the list has it. The other part copies the image through a
 * fixed buffer into an atomic file that gets its final name at commit.
 */
#include "backgrounds/background_file.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/fd.h"
#include "platform/regular_file.h"
#include "runtime/text/unicode.h"
#include "settings/background_value.h"

namespace backgrounds {

std::string_view error_code(const BackgroundError& error) {
    switch (error.kind) {
        case BackgroundError::Kind::io:
            return "background_io_error";
        case BackgroundError::Kind::too_large:
            return "background_too_large";
        case BackgroundError::Kind::unsupported_format:
            return "background_unsupported_format";
        case BackgroundError::Kind::malformed_value:
            return "background_malformed_value";
    }
    // Reached when kind holds a value outside the enumerators; it is then reported as an io error.
    return "background_io_error";
}

std::expected<std::optional<std::string>, BackgroundError> custom_background_file(std::string_view value) {
    if (!value.starts_with(settings::kCustomBackgroundPrefix)) {
        // A value without the prefix, such as "default", is no error: it simply names no custom
        // file.
        return std::nullopt;
    }
    const auto name = settings::custom_background_name(value);
    if (!name) {
        return std::unexpected(BackgroundError{BackgroundError::Kind::malformed_value, std::string(value)});
    }
    return std::string(*name);
}

std::optional<std::string> chosen_extension(std::string_view path) {
    // The final component; trailing separators do not make an empty one.
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    // "/pics/a.b.PNG/" has lost its trailing slash by now, so the component is "a.b.PNG" and the
    // result "PNG". For "/" the component is empty and there is no extension.
    const auto slash = path.rfind('/');
    const std::string_view component = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (component.empty() || component == "." || component == "..") {
        return std::nullopt;
    }
    const auto dot = component.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return std::nullopt;
    }
    if (!runtime::unicode::is_valid_utf8(component)) {
        return std::string();
    }
    return std::string(component.substr(dot + 1));
}

std::optional<std::string> accepted_extension(std::string_view extension) {
    // " ..PNG " becomes "png" before the lookup, which compares the whole extension.
    std::string_view trimmed = runtime::unicode::trim(extension);
    while (trimmed.starts_with('.')) {
        trimmed.remove_prefix(1);
    }
    std::string normalised = runtime::unicode::to_lower_ascii(trimmed);
    if (std::find(settings::kBackgroundExtensions.begin(), settings::kBackgroundExtensions.end(),
                  normalised) == settings::kBackgroundExtensions.end()) {
        return std::nullopt;
    }
    return normalised;
}

std::expected<void, std::error_code> copy_background_image(const std::filesystem::path& source,
                                                           const std::filesystem::path& target) {
    // Reads errno when called, so it must run directly after the failing system call.
    const auto last_error = [] { return std::unexpected(std::error_code(errno, std::generic_category())); };
    // Opening a FIFO for reading the usual way would wait for a writer.
    const auto opened = platform::open_regular_file(source, O_RDONLY);
    struct stat info {};
    if (!opened) {
        return std::unexpected(opened.error());
    }
    const platform::Fd& in = *opened;
    if (::fstat(in.get(), &info) != 0) {
        return last_error();
    }
    // The mask keeps the nine permission bits and drops the file type and the set-id bits: 0104755
    // becomes 0755.
    auto out = platform::AtomicFile::create(target, info.st_mode & 0777U);
    if (!out) {
        return std::unexpected(out.error());
    }
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        // A signal interrupted the read before any data arrived, so it is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return last_error();
        }
        // End of file is the one path that commits; every error return above and below leaves the
        // target name unpublished.
        if (n == 0) {
            return out->commit();
        }
        // A read may fill just part of the buffer, so n bounds the write; the bytes after it are
        // left from earlier rounds.
        if (auto written = out->write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
            !written) {
            return written;
        }
    }
}

}  // namespace backgrounds
