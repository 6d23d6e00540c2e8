/*
 * Converts window records to JSON text on disk and back. Reading yields an empty map when the file
 * cannot be read or parsed, and drops an entry with a missing or ill-typed field while keeping the
 * others. Writing rebuilds the whole file from the map, so a record absent from the map
 * disappears. The reader and the writer must use the same key names, or saved entries are dropped
 * on the next read.
 */
#include "framework/plugins/window_state_file.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace framework::plugins {
namespace {

// Sets out only for a JSON integer that fits T; 800.0 is a float and is refused.
template <class T>
bool read_integer(const nlohmann::json& object, const char* key, T& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) {
        return false;
    }
    // The parser holds non-negative integers as unsigned, and one above the int64 range would wrap
    // if read as signed. With a uint32 T, 4294967296 exceeds the maximum and fails here, while -1
    // takes the signed path and fails against the minimum of 0.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            return false;
        }
        out = static_cast<T>(value);
        return true;
    }
    const auto value = it->get<std::int64_t>();
    if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        value > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
        return false;
    }
    out = static_cast<T>(value);
    return true;
}

bool read_bool(const nlohmann::json& object, const char* key, bool& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) {
        return false;
    }
    out = it->get<bool>();
    return true;
}

}  // namespace

WindowRecords read_window_records(const std::filesystem::path& file) {
    WindowRecords records;
    // Read on the main thread as the window is made: what is not a regular file (a FIFO, whose usual open
    // waits for a writer) counts as no file, found without waiting on it.
    const auto text = platform::read_regular_file(file);
    if (!text) {
        return records;
    }
    const auto root = nlohmann::json::parse(*text, nullptr, false);
    // With exceptions off, malformed text parses to a discarded value, which is not an object
    // either.
    if (!root.is_object()) {
        return records;
    }
    for (const auto& [label, value] : root.items()) {
        WindowRecord record;
        if (value.is_object() && read_integer(value, "width", record.width) &&
            read_integer(value, "height", record.height) && read_integer(value, "x", record.x) &&
            read_integer(value, "y", record.y) && read_integer(value, "prev_x", record.prev_x) &&
            read_integer(value, "prev_y", record.prev_y) && read_bool(value, "maximized", record.maximized) &&
            read_bool(value, "visible", record.visible) && read_bool(value, "decorated", record.decorated) &&
            read_bool(value, "fullscreen", record.fullscreen)) {
            records[label] = record;
        }
    }
    return records;
}

std::string window_records_text(const WindowRecords& records) {
    // Starting from an explicit object makes an empty map print as {} rather than null.
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    for (const auto& [label, record] : records) {
        nlohmann::ordered_json entry;
        entry["width"] = record.width;
        entry["height"] = record.height;
        entry["x"] = record.x;
        entry["y"] = record.y;
        entry["prev_x"] = record.prev_x;
        entry["prev_y"] = record.prev_y;
        entry["maximized"] = record.maximized;
        entry["visible"] = record.visible;
        entry["decorated"] = record.decorated;
        entry["fullscreen"] = record.fullscreen;
        root[label] = std::move(entry);
    }
    // The replace handler substitutes U+FFFD for invalid UTF-8 in a label, where the default
    // handler would throw.
    return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::expected<void, std::error_code> write_window_records(const std::filesystem::path& file,
                                                          const WindowRecords& records) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        return std::unexpected(error);
    }
    return platform::write_file_atomically(file, window_records_text(records));
}

}  // namespace framework::plugins
