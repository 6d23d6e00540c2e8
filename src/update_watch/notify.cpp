#include "update_watch/notify.h"

#include <algorithm>
#include <system_error>

#include "platform/notifier.h"
#include "runtime/command/system_open.h"
#include "update_watch/pending.h"

namespace update_watch {

void show_notification(const Notifications& notifications, const NotificationRequest& request,
                       const std::stop_token& stop) {
    const platform::Notification notification{request.app_id, request.title, request.body, request.image};
    const auto response = notifications.notifier->show(notification, stop);
    if (!response) {
        notifications.record("update_notify_error", kModule);
        return;
    }
    if (*response != platform::NotificationResponse::clicked) {
        return;
    }
    // A stop ends the wait for the opener, which goes on by itself; the open failing then is the stop's
    // doing, not the opener's.
    if (!runtime::open_with_system(*notifications.opener, request.url, stop) && !stop.stop_requested()) {
        notifications.record("open_steam_downloads_error", kModule);
    }
}

NotificationThreads::NotificationThreads(std::shared_ptr<const Notifications> notifications)
    : notifications_(std::move(notifications)) {}

NotificationThreads::~NotificationThreads() {
    stop();
    std::list<Shown> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(shown_);
    }
    // Each jthread joins as it goes; the threads take the lock at their end, so not under it.
}

void NotificationThreads::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    for (auto& shown : shown_) {
        shown.thread.request_stop();
    }
}

bool NotificationThreads::join(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return ended_.wait_until(lock, deadline, [this] {
        return std::all_of(shown_.begin(), shown_.end(), [](const Shown& shown) { return shown.done; });
    });
}

std::list<NotificationThreads::Shown> NotificationThreads::take_finished() {
    std::list<Shown> finished;
    std::lock_guard lock(mutex_);
    for (auto it = shown_.begin(); it != shown_.end();) {
        const auto next = std::next(it);
        if (it->done) {
            finished.splice(finished.end(), shown_, it);
        }
        it = next;
    }
    return finished;
}

void NotificationThreads::notify(NotificationRequest request) {
    if (!notifications_) {
        return;
    }
    // Joined here, outside the lock: those threads have already ended.
    const auto finished = take_finished();
    std::lock_guard lock(mutex_);
    if (stopped_) {
        return;
    }
    auto& shown = shown_.emplace_back();
    try {
        shown.thread =
            std::jthread([this, &shown, request = std::move(request)](const std::stop_token& stop) {
                // Nothing may escape a thread.
                try {
                    show_notification(*notifications_, request, stop);
                } catch (...) {
                    notifications_->record("update_notify_error", kModule);
                }
                std::lock_guard done_lock(mutex_);
                shown.done = true;
                ended_.notify_all();
            });
    } catch (const std::system_error&) {
        shown_.pop_back();
        notifications_->record("update_notify_error", kModule);
    }
}

}  // namespace update_watch
