#pragma once
// Restores each window's size, position and maximized state when it is created, and saves them on demand
// and at exit. Visibility, decorations and fullscreen are kept in the file but never applied.

#include <cstddef>
#include <filesystem>

#include "framework/plugin.h"
#include "framework/plugins/window_state_file.h"

namespace framework::plugins {

class WindowState final : public Plugin {
  public:
    explicit WindowState(std::filesystem::path file);

    [[nodiscard]] std::string_view name() const override { return "window-state"; }
    void on_window_created(Window& window) override;
    void on_exit(App& app) override;

    // Brings the records of every tracked window up to date and writes the whole file. False when the
    // write failed.
    bool save(App& app);
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    [[nodiscard]] std::size_t writes() const { return writes_; }

  private:
    std::filesystem::path file_;
    WindowRecords records_;
    std::size_t writes_ = 0;
};

// The record of `window` as it is now, keeping the fields that are not saved from `previous`.
[[nodiscard]] WindowRecord record_of(const Window& window, const WindowRecord& previous);

}  // namespace framework::plugins
