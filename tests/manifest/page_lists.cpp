/*
 * Checks a list derived from a program table against the page's JSON file and turns drift into
 * test failures. expect_page_copy drives it: read loads the page file, differences names each
 * drift, and write_wanted saves the derived list through file_text. one_line spells entries for
 * both the saved file and the messages, so the text in a failure matches the text to be copied.
 */
#include "page_lists.h"

#include <fstream>

#include <gtest/gtest.h>

namespace page_lists {

std::string one_line(const nlohmann::ordered_json& value) {
    std::string out;
    if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
            // An empty `out` marks the first member, so the brace goes in with it and a comma
            // before later ones; an object without members leaves `out` empty and becomes `{}`
            // below. Dumping the key adds its quotes and escapes.
            out += (out.empty() ? "{" : ", ") + nlohmann::json(key).dump() + ": " + one_line(item);
        }
        return out.empty() ? "{}" : out + "}";
    }
    if (value.is_array()) {
        for (const auto& item : value) {
            out += (out.empty() ? "[" : ", ") + one_line(item);
        }
        return out.empty() ? "[]" : out + "]";
    }
    return value.dump();
}

std::string file_text(const nlohmann::ordered_json& list) {
    std::string out = "{\n";
    // Empty until one entry is written, so no comma follows the last entry, which JSON would
    // refuse.
    std::string separator;
    for (const auto& [name, entry] : list.items()) {
        out += separator + "  " + nlohmann::json(name).dump() + ": " + one_line(entry);
        separator = ",\n";
    }
    return out + "\n}\n";
}

std::vector<std::string> differences(const nlohmann::ordered_json& wanted,
                                     const nlohmann::ordered_json& present) {
    if (!present.is_object()) {
        return {"the page's list is not a JSON object"};
    }
    std::vector<std::string> found;
    for (const auto& [name, entry] : wanted.items()) {
        if (!present.contains(name)) {
            // Entries are looked up by name, so their order in the file is not reported. Inside an
            // entry, ordered_json compares members in sequence, so swapped keys do count as a
            // difference.
            found.push_back("missing " + name + ": " + one_line(entry));
        } else if (present.at(name) != entry) {
            found.push_back("differs " + name + ": wanted " + one_line(entry));
        }
    }
    for (const auto& [name, entry] : present.items()) {
        if (!wanted.contains(name)) {
            found.push_back("no such entry in the program: " + name);
        }
    }
    return found;
}

nlohmann::ordered_json read(const std::filesystem::path& path) {
    std::ifstream in(path);
    // With exceptions off, malformed text parses to a discarded value, which is no object and so
    // gets the single message in differences.
    return in ? nlohmann::ordered_json::parse(in, nullptr, false) : nlohmann::ordered_json();
}

void write_list(const std::filesystem::path& path, const nlohmann::ordered_json& list) {
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // caller reads it back.
    std::ofstream(path) << file_text(list);
}

std::filesystem::path write_wanted(const std::string& file_name, const nlohmann::ordered_json& wanted) {
    const auto path = std::filesystem::path(PAGE_LISTS_OUT) / file_name;
    write_list(path, wanted);
    return path;
}

void expect_page_copy(const std::filesystem::path& page_file, const nlohmann::ordered_json& wanted) {
    const auto found = differences(wanted, read(page_file));
    if (!found.empty()) {
        const auto written = write_wanted(page_file.filename().string(), wanted);
        ADD_FAILURE() << page_file << " differs from the program's table; the table's list is " << written
                      << ", to copy over it";
    }
    for (const auto& line : found) {
        // ADD_FAILURE does not stop the test, so one run reports all the differences.
        ADD_FAILURE() << line;
    }
}

}  // namespace page_lists
