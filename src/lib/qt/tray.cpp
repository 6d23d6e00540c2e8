/*
 * Turns menu choices and icon clicks into calls on the application handle, and hands the app a
 * tray description whose two callbacks lead to those handlers.
 */
#include "lib/qt/tray.h"

#include "framework/app.h"
#include "lib/qt/app_handle_qt.h"
#include "runtime/command/app_handle.h"

namespace tray {

void on_menu_event(runtime::AppHandle& app, std::string_view item_id) {
    if (item_id == "open") {
        app.show_main_window();
    } else if (item_id == "quit") {
        app.request_exit(0);
    }
}

void on_tray_icon_event(runtime::AppHandle& app, const framework::TrayIconEvent& event) {
    // A left click reported with button_up false fails this test, so the press alone leaves the
    // window as it is.
    if (event.kind == framework::TrayIconEvent::Kind::click &&
        event.button == framework::TrayIconEvent::Button::left && event.button_up) {
        app.show_main_window();
    }
}

std::expected<void, std::string> create(framework::App& app, runtime::AppHandle& handle, std::string tooltip,
                                        std::optional<framework::Icon> icon) {
    framework::TrayOptions options;
    options.id = std::string(lib::qt::kTrayId);
    options.tooltip = std::move(tooltip);
    options.icon = std::move(icon);
    // The first string of each pair must match an id that on_menu_event compares; a mismatch would
    // make the item silently do nothing.
    options.menu = {{"open", "Open Lumenhaven"}, {"quit", "Quit"}};
    // Both callbacks keep a reference to the handle, so it must outlive every call the tray can
    // make.
    options.on_menu = [&handle](std::string_view id) { on_menu_event(handle, id); };
    options.on_icon = [&handle](const framework::TrayIconEvent& event) { on_tray_icon_event(handle, event); };
    return app.create_tray(std::move(options));
}

}  // namespace tray
