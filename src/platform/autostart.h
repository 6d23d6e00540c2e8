#pragma once
// The login item: whether this program starts when the user logs in. Linux writes an XDG autostart entry;
// macOS uses a per-user launch agent.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Autostart {
  public:
    virtual ~Autostart() = default;
    // Registers the login item (replacing an older registration). The error is a readable text.
    [[nodiscard]] virtual std::expected<void, std::string> enable() = 0;
    // Removes the login item; none registered is success.
    [[nodiscard]] virtual std::expected<void, std::string> disable() = 0;
    [[nodiscard]] virtual std::expected<bool, std::string> is_enabled() = 0;
};

// The login item named `app_name` (a plain file name, no "/") that starts `executable` with `args` and
// shows the icon theme's `icon_name` (the installed program's; none when empty).
[[nodiscard]] std::unique_ptr<Autostart> make_autostart(std::string app_name,
                                                        std::filesystem::path executable,
                                                        std::vector<std::string> args, std::string icon_name);

}  // namespace platform
