#pragma once
// The program's tray icon: id "main", tooltip "Lumenhaven", the items "Open Lumenhaven" and "Quit", and
// what clicks on it do.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "framework/tray.h"

namespace framework {
class App;
}
namespace runtime {
class AppHandle;
}

namespace tray {

// Menu: "open" shows the main window, "quit" asks for exit code 0, any other id does nothing.
void on_menu_event(runtime::AppHandle& app, std::string_view item_id);
// Icon: only a completed left click (button up) shows the main window.
void on_tray_icon_event(runtime::AppHandle& app, const framework::TrayIconEvent& event);

// Makes the icon with its menu and registers it with the app, without waiting on the desktop's tray host (the
// icon itself shows once the host answers); a failure is fatal for the start.
[[nodiscard]] std::expected<void, std::string> create(framework::App& app, runtime::AppHandle& handle,
                                                      std::string tooltip,
                                                      std::optional<framework::Icon> icon);

}  // namespace tray
