#pragma once
// The saved geometry of every window, one record per window label, kept as one JSON file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace framework::plugins {

struct WindowRecord {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t prev_x = 0;
    std::int32_t prev_y = 0;
    bool maximized = false;
    bool visible = true;
    bool decorated = true;
    bool fullscreen = false;
};

using WindowRecords = std::map<std::string, WindowRecord>;

// The records of the file; a missing or unreadable file, or a record with a field of the wrong kind,
// gives no record for that window (it then opens at its defined size).
[[nodiscard]] WindowRecords read_window_records(const std::filesystem::path& file);

// The file's text: one object per label, fields in their fixed order, two-space indentation.
[[nodiscard]] std::string window_records_text(const WindowRecords& records);

// Writes through a temporary file and a rename, so a crash never leaves half a file.
[[nodiscard]] std::expected<void, std::error_code> write_window_records(const std::filesystem::path& file,
                                                                        const WindowRecords& records);

}  // namespace framework::plugins
