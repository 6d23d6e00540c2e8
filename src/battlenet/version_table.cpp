/*
 * Reads one region's build configuration out of a text table by cutting it into lines, then the
 * header and rows into columns. The pieces are views into the caller's table, which must outlive
 * them; only the returned value is a copy.
 */
#include "battlenet/version_table.h"

#include <vector>

#include "runtime/text/unicode.h"

namespace battlenet {

namespace {

// Keeps empty parts so that column positions stay aligned: "a||b" gives "a", "" and "b", and an
// empty line gives one empty part.
std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = line.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(line.substr(start));
            return parts;
        }
        parts.push_back(line.substr(start, end - start));
        start = end + 1;
    }
}

// The lines that carry data: comments and blank lines left out, a trailing "\r" dropped.
std::vector<std::string_view> content_lines(std::string_view table) {
    std::vector<std::string_view> lines;
    for (auto line : split(table, '\n')) {
        // Without this the last column's value would end in "\r" and never equal the same
        // configuration stored without it.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.starts_with("##") || runtime::unicode::trim(line).empty()) {
            continue;
        }
        lines.push_back(line);
    }
    return lines;
}

std::optional<std::size_t> column(const std::vector<std::string_view>& header, std::string_view name) {
    for (std::size_t i = 0; i < header.size(); ++i) {
        // "Region!x" compares as "Region"; with no "!" find gives npos and substr keeps the whole
        // name.
        if (header[i].substr(0, header[i].find('!')) == name) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> latest_build_config(std::string_view table, std::string_view region) {
    const auto lines = content_lines(table);
    if (lines.empty()) {
        return std::nullopt;
    }
    const auto header = split(lines.front(), '|');
    const auto region_column = column(header, "Region");
    const auto build_column = column(header, "BuildConfig");
    if (!region_column || !build_column) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto values = split(lines[i], '|');
        // A row too short to reach the region column is skipped, which also keeps the index in
        // range.
        if (values.size() <= *region_column || values[*region_column] != region) {
            continue;
        }
        // The first matching row decides, even without a build configuration.
        if (values.size() <= *build_column || values[*build_column].empty()) {
            return std::nullopt;
        }
        return std::string(values[*build_column]);
    }
    return std::nullopt;
}

}  // namespace battlenet
