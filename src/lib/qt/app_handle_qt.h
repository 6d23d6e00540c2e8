#pragma once
// The core's application handle over the framework's App. Tasks on the async runtime may still hold it
// after the event loop has ended; from then on every request is dropped instead of reaching a dead app.

#include <mutex>
#include <string>

#include "runtime/command/app_handle.h"
#include "runtime/command/managed_state.h"

namespace framework {
class App;
}

namespace lib::qt {

class QtAppHandle final : public runtime::AppHandle {
  public:
    explicit QtAppHandle(std::string identifier);

    // Points the handle at the running app, or at nothing (before the app exists and after it ends).
    void attach(framework::App* app);

    void emit(std::string_view event, std::string json_payload) override;
    void show_main_window() override;
    void set_tray_tooltip(std::string text) override;
    void request_exit(int code) override;
    runtime::ManagedStates& states() override;
    [[nodiscard]] std::string identifier() const override { return identifier_; }

  private:
    std::string identifier_;
    std::mutex mutex_;  // guards app_; held only while a request is queued to the GUI thread
    framework::App* app_ = nullptr;
    // Kept here rather than in the app so that states stay reachable for as long as the handle lives.
    runtime::ManagedStates states_;
};

// The tray icon's id; tray_playing_set finds the icon by it.
inline constexpr std::string_view kTrayId = "main";

}  // namespace lib::qt
