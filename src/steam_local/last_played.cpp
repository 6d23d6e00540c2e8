/*
 * Scans a manifest's text line by line for the first line that opens with the quoted key, then
 * reads the next quoted string on that line as a number. The file entry point only loads the text
 * and hands it to the same scan.
 */
#include "steam_local/last_played.h"

#include "runtime/text/decimal.h"
#include "runtime/text/unicode.h"
#include "steam_local/file_text.h"

namespace steam_local {
namespace {

// The closing quote is part of the match, so a longer key that merely begins with the same letters
// is passed over.
constexpr std::string_view kKey = "\"LastPlayed\"";

std::optional<std::int64_t> value_of_line(std::string_view rest) {
    const auto open = rest.find('"');
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    rest.remove_prefix(open + 1);
    // Without a closing quote the value runs to the end of the line, a carriage return included.
    const auto close = rest.find('"');
    return runtime::parse_decimal<std::int64_t>(rest.substr(0, close));
}

}  // namespace

std::optional<std::int64_t> last_played_in_text(std::string_view text) {
    if (!runtime::unicode::is_valid_utf8(text)) {
        return std::nullopt;
    }
    std::size_t start = 0;
    // After a final newline `start` equals the size; that last pass sees an empty line and ends
    // the loop.
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        const auto line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const auto trimmed = runtime::unicode::trim_start(line);
        if (trimmed.starts_with(kKey)) {
            return value_of_line(trimmed.substr(kKey.size()));
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::int64_t> manifest_last_played(const std::filesystem::path& manifest) {
    const auto text = read_text_file(manifest);
    if (!text) {
        return std::nullopt;
    }
    return last_played_in_text(*text);
}

}  // namespace steam_local
