#pragma once
// Desktop notifications: one notification shown, and a wait for what the user does with it.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace platform {

struct Notification {
    // The application identifier, which names the sending application (its desktop entry on Linux).
    std::string app_id;
    std::string title;
    // Plain text; the notifier escapes it where the desktop would read markup.
    std::string body;
    std::optional<std::filesystem::path> image;
};

enum class NotificationResponse {
    clicked,  // the user clicked the notification itself
    closed,   // closed, dismissed or expired, the notification service went away, or the wait was stopped
};

enum class NotifyError {
    no_bus,         // no session bus to reach
    no_server,      // nobody provides the notification service
    notify_failed,  // the service refused or failed the notification
};

class Notifier {
  public:
    virtual ~Notifier() = default;
    // Shows the notification and blocks the calling thread until the user responds to it, or until `stop`
    // is requested (then closed; the notification stays on screen). Safe from several threads at once.
    [[nodiscard]] virtual std::expected<NotificationResponse, NotifyError> show(
        const Notification& notification, std::stop_token stop) = 0;
};

// The desktop's notification service, sending as `app_name`. Linux: org.freedesktop.Notifications on the
// session bus at `bus_address`, or the user's session bus when none is given; each notification has its
// own connection.
[[nodiscard]] std::shared_ptr<Notifier> system_notifier(
    std::string app_name, std::optional<std::string> bus_address = std::nullopt);

// The "file://" URI of an absolute path, every byte outside A-Z a-z 0-9 - . _ ~ / percent-encoded.
[[nodiscard]] std::string file_uri(const std::filesystem::path& path);

// The text with "&", "<" and ">" written as XML entities.
[[nodiscard]] std::string escape_markup(std::string_view text);

}  // namespace platform
