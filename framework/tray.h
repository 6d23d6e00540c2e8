#pragma once
// The tray icon behind a small interface: the Qt icon in the program, a recording fake in tests. A desktop
// without a tray host is normal (CI, GNOME without an extension) and never an error.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/context.h"

namespace framework {

struct TrayMenuItem {
    std::string id;
    std::string text;
};

struct TrayIconEvent {
    enum class Kind { click, double_click, enter, move, leave };
    enum class Button { left, right, middle };
    Kind kind = Kind::click;
    Button button = Button::left;
    bool button_up = true;
};

struct TrayOptions {
    std::string id;
    std::string tooltip;
    std::optional<Icon> icon;
    std::vector<TrayMenuItem> menu;
    // Both run on the GUI thread.
    std::function<void(std::string_view item_id)> on_menu;
    std::function<void(const TrayIconEvent&)> on_icon;
};

class Tray {
  public:
    virtual ~Tray() = default;
    // Plain text; the icon escapes it where the host would read markup.
    virtual void set_tooltip(const std::string& text) = 0;
    [[nodiscard]] virtual std::string tooltip() const = 0;
};

using TrayFactory = std::function<std::expected<std::unique_ptr<Tray>, std::string>(TrayOptions options)>;

// The QSystemTrayIcon-backed tray. Returns at once: the icon is made once the desktop's tray host has
// answered (framework/tray_host.h).
[[nodiscard]] std::expected<std::unique_ptr<Tray>, std::string> make_qt_tray(TrayOptions options);

}  // namespace framework
