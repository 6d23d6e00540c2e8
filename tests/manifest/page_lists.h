#pragma once
// The page keeps two lists that copy the program's tables: the command list and the settings table. The
// tests here derive each list from its table, compare it with the page's file entry by entry, and write the
// derived list into the build folder, so a failing comparison comes with the file to copy over the page's.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace page_lists {

// One value in the page files' spelling: `{"key": value, ...}`, `[a, b]`, on one line.
[[nodiscard]] std::string one_line(const nlohmann::ordered_json& value);

// A page list's file text: one entry of the object per line.
[[nodiscard]] std::string file_text(const nlohmann::ordered_json& list);

// The entries of `wanted` that `present` lacks or holds differently, and the names `present` holds beyond
// them, each told in one line that gives the wanted entry.
[[nodiscard]] std::vector<std::string> differences(const nlohmann::ordered_json& wanted,
                                                   const nlohmann::ordered_json& present);

// Reads a page list; a missing or unreadable file reads as null, which differs from every list.
[[nodiscard]] nlohmann::ordered_json read(const std::filesystem::path& path);

// Writes `list` as a page list file at `path`.
void write_list(const std::filesystem::path& path, const nlohmann::ordered_json& list);

// Writes `wanted` as a page list file into the build folder and returns where it went.
std::filesystem::path write_wanted(const std::string& file_name, const nlohmann::ordered_json& wanted);

// Fails the running test with each difference between the page's file and `wanted`, and writes `wanted`
// beside the binary under the page file's name for copying over it.
void expect_page_copy(const std::filesystem::path& page_file, const nlohmann::ordered_json& wanted);

}  // namespace page_lists
