#pragma once
// What the core may ask of the running application. The Qt side implements it; the core never includes Qt.
// Every member may be called from any thread: the implementation moves the work to the GUI thread.

#include <filesystem>
#include <string>
#include <string_view>

namespace runtime {

class ManagedStates;

class AppHandle {
  public:
    virtual ~AppHandle() = default;

    // Sends a named event with a JSON payload ("null" for none) to every page that listens.
    virtual void emit(std::string_view event, std::string json_payload) = 0;
    // Shows, unminimises and focuses the window "main".
    virtual void show_main_window() = 0;
    // Replaces the tray icon's tooltip (plain text).
    virtual void set_tray_tooltip(std::string text) = 0;
    // Ends the event loop with this exit code, through the orderly exit.
    virtual void request_exit(int code) = 0;
    // The managed states that commands look up by type (the database, the pending sign-in).
    virtual ManagedStates& states() = 0;
    [[nodiscard]] virtual std::string identifier() const = 0;
};

}  // namespace runtime
