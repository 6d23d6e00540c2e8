#pragma once
// Desktop notifications with a link: each shown on a thread of its own, which waits for the user and opens
// the link when the notification is clicked. The thread shares ownership of everything it touches, so a
// notification still open when the program quits cannot reach anything already destroyed.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "runtime/command.h"

namespace platform {
class Notifier;
class Opener;
}  // namespace platform

namespace update_watch {

struct NotificationRequest {
    std::string app_id;
    std::string title;
    std::string body;
    std::optional<std::filesystem::path> image;
    // Opened on a click.
    std::string url;
};

// What the notification threads use; one per program, shared with every thread.
struct Notifications {
    std::shared_ptr<platform::Notifier> notifier;
    // Not the shell's own opener: threads may outlive it.
    std::shared_ptr<platform::Opener> opener;
    // Must stay callable for as long as any thread runs.
    runtime::Recorder record;
};

// The thread body: shows the notification, waits for the user, and opens the link on a click. A
// notification that cannot be shown records "update_notify_error"; a failed open records
// "open_steam_downloads_error" (whatever the link), both under "update_watch".
void show_notification(const Notifications& notifications, const NotificationRequest& request);

// Starts show_notification on a new detached thread and returns at once; a thread that cannot be started
// records "update_notify_error".
void notify(std::shared_ptr<const Notifications> notifications, NotificationRequest request);

}  // namespace update_watch
