/*
 * Answers two questions from the library list: which folders it names, and which one holds a given
 * app. Both run through one walk that parses the text, takes the root object and hands each entry
 * with a path to a callback. A list that cannot be read and one that cannot be understood stay
 * separate errors, while an app that is in no library is a success with an empty result.
 */
#include "steam_local/library_folders.h"

#include <string>

#include "steam_local/file_text.h"
#include "steam_local/keyvalues.h"

namespace steam_local {
namespace {

using keyvalues::Entry;
using keyvalues::Value;

// `visit` returns true to go on and false to stop; an early stop still counts as success. The
// Value it receives belongs to the local parse result, so it must not be kept after the call.
template <class Visit>
std::expected<void, LibraryListError> for_each_library(std::string_view vdf_text, Visit visit) {
    const auto top = keyvalues::parse(vdf_text);
    if (!top.ok()) {
        return std::unexpected(LibraryListError::unparseable);
    }
    const Value* root = keyvalues::root_object(top.entries);
    const std::vector<Entry>* entries = root == nullptr ? nullptr : root->as_object();
    // An empty text parses without error but has no root object, so it is reported as unparseable
    // too.
    if (entries == nullptr) {
        return std::unexpected(LibraryListError::unparseable);
    }
    for (const Entry& entry : *entries) {
        const std::string* path = entry.value.find_text("path");
        if (path == nullptr) {
            continue;
        }
        if (!visit(entry.value, std::filesystem::path(*path))) {
            break;
        }
    }
    return {};
}

}  // namespace

std::expected<std::vector<std::filesystem::path>, LibraryListError> library_paths_in(
    std::string_view vdf_text) {
    std::vector<std::filesystem::path> paths;
    auto done = for_each_library(vdf_text, [&](const Value&, std::filesystem::path path) {
        paths.push_back(std::move(path));
        return true;
    });
    if (!done) {
        return std::unexpected(done.error());
    }
    return paths;
}

std::expected<std::optional<std::filesystem::path>, LibraryListError> app_library_in(
    std::string_view vdf_text, std::uint32_t app_id) {
    // Keys are compared as text, so app 730 matches the key "730" but not "0730".
    const std::string key = std::to_string(app_id);
    std::optional<std::filesystem::path> found;
    auto done = for_each_library(vdf_text, [&](const Value& library, std::filesystem::path path) {
        const Value* apps = library.find_object("apps");
        // Only the key's presence counts; its value may be a string or an object.
        if (apps != nullptr && apps->find(key) != nullptr) {
            found = std::move(path);
            return false;
        }
        return true;
    });
    if (!done) {
        return std::unexpected(done.error());
    }
    return found;
}

std::filesystem::path library_list_file(const std::filesystem::path& steam_dir) {
    return steam_dir / "steamapps" / "libraryfolders.vdf";
}

std::expected<std::optional<std::filesystem::path>, LibraryListError> find_app_library(
    const std::filesystem::path& steam_dir, std::uint32_t app_id) {
    const auto text = read_text_file(library_list_file(steam_dir));
    if (!text) {
        return std::unexpected(LibraryListError::unreadable);
    }
    return app_library_in(*text, app_id);
}

}  // namespace steam_local
