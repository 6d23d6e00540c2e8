#include "update_watch/notify.h"

#include <system_error>
#include <thread>

#include "commands/system_open.h"
#include "platform/notifier.h"
#include "update_watch/pending.h"

namespace update_watch {

void show_notification(const Notifications& notifications, const NotificationRequest& request) {
    const platform::Notification notification{request.app_id, request.title, request.body, request.image};
    const auto response = notifications.notifier->show(notification);
    if (!response) {
        notifications.record("update_notify_error", module_name);
        return;
    }
    if (*response != platform::NotificationResponse::clicked) {
        return;
    }
    if (!commands::open_with_system(*notifications.opener, request.url)) {
        notifications.record("open_steam_downloads_error", module_name);
    }
}

void notify(std::shared_ptr<const Notifications> notifications, NotificationRequest request) {
    if (!notifications) {
        return;
    }
    try {
        std::thread([notifications, request = std::move(request)] {
            // Nothing may escape a detached thread.
            try {
                show_notification(*notifications, request);
            } catch (...) {
                notifications->record("update_notify_error", module_name);
            }
        }).detach();
    } catch (const std::system_error&) {
        notifications->record("update_notify_error", module_name);
    }
}

}  // namespace update_watch
