#pragma once
// Desktop notifications with a link: each shown on a thread of its own, which waits for the user and opens
// the link when the notification is clicked. The threads belong to one component, which the exit stops:
// an open notification then stays on screen and an opener that a click started goes on, but nobody waits
// for either any more.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "runtime/async/component.h"
#include "runtime/command/command.h"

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

// What the notification threads use; one per program.
struct Notifications {
    std::shared_ptr<platform::Notifier> notifier;
    // The system opener; a stop of the thread ends its wait, and the opener program goes on by itself.
    std::shared_ptr<platform::Opener> opener;
    runtime::Recorder record;
};

// The thread body: shows the notification, waits for the user or for `stop`, and opens the link on a click;
// `stop` also ends the wait for the opener. A notification that cannot be shown records
// "update_notify_error"; an open that failed before any stop records "open_steam_downloads_error"
// (whatever the link), both under "update_watch".
void show_notification(const Notifications& notifications, const NotificationRequest& request,
                       const std::stop_token& stop = {});

class NotificationThreads final : public runtime::Component {
  public:
    explicit NotificationThreads(std::shared_ptr<const Notifications> notifications);
    // Stops and joins every thread still running.
    ~NotificationThreads() override;
    NotificationThreads(const NotificationThreads&) = delete;
    NotificationThreads& operator=(const NotificationThreads&) = delete;

    [[nodiscard]] std::string_view name() const override { return "update notifications"; }
    void start() override {}
    // Ends every wait for the user; later notifications are refused.
    void stop() override;
    [[nodiscard]] bool join(std::chrono::steady_clock::time_point deadline) override;

    // Starts show_notification on a thread of its own and returns at once. After stop(), or when no thread
    // can be started, nothing is shown; the latter records "update_notify_error".
    void notify(NotificationRequest request);

  private:
    struct Shown {
        std::jthread thread;
        bool done = false;
    };

    // Takes the threads that have ended out of the list, to be joined outside the lock.
    std::list<Shown> take_finished();

    const std::shared_ptr<const Notifications> notifications_;
    std::mutex mutex_;  // guards shown_ and stopped_
    std::condition_variable ended_;
    std::list<Shown> shown_;
    bool stopped_ = false;
};

}  // namespace update_watch
