#pragma once
// Custom background files: the file that the setting theme_background names (its value form is the
// settings' rule, settings/background_value.h), the extension of an image the user picked, the copy of that
// image, and the error of the background store.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace backgrounds {

inline constexpr std::uintmax_t kMaxBackgroundBytes = 52'428'800;

struct BackgroundError {
    enum class Kind { io, too_large, unsupported_format, malformed_value };
    Kind kind;
    // io: the system's message; unsupported_format: the extension as found in the chosen path;
    // malformed_value: the whole setting value; too_large: empty.
    std::string detail;
};

// "background_io_error", "background_too_large", "background_unsupported_format",
// "background_malformed_value".
[[nodiscard]] std::string_view error_code(const BackgroundError& error);

// The file name that a theme_background value names: none for a value without "custom:", the name of
// settings::custom_background_name when it has one, otherwise malformed_value carrying the whole value.
[[nodiscard]] std::expected<std::optional<std::string>, BackgroundError> custom_background_file(
    std::string_view value);

// The extension of a chosen image path as found: the text after the last dot of the final component; none
// when the component has no dot or its only dot is the first character; "" when the component is not UTF-8.
[[nodiscard]] std::optional<std::string> chosen_extension(std::string_view path);

// White space trimmed, leading dots dropped, A-Z lowered; the result when it is an accepted extension.
[[nodiscard]] std::optional<std::string> accepted_extension(std::string_view extension);

// Copies the regular file `source` to the new name `target`, crash-safely (a torn copy never carries the
// final name), with the source's permission bits. Anything but a regular file is refused (not_supported)
// before it is read, so a FIFO or a device cannot block the caller.
[[nodiscard]] std::expected<void, std::error_code> copy_background_image(const std::filesystem::path& source,
                                                                         const std::filesystem::path& target);

}  // namespace backgrounds
