#include "gamepads/watcher.h"

#include <exception>
#include <system_error>

namespace gamepads {

Watcher::Watcher(Watch watch, std::shared_ptr<Presence> presence, std::function<void(bool)> changed)
    : watch_(std::move(watch)), presence_(std::move(presence)), changed_(std::move(changed)) {}

void Watcher::start() {
    std::promise<void> ended;
    auto ended_future = ended.get_future().share();
    try {
        thread_ = std::jthread([this, ended = std::move(ended)](std::stop_token stop) mutable {
            PresenceTracker tracker(*presence_, changed_);
            bool watched = false;
            try {
                watched = watch_(tracker, stop).has_value();
            } catch (const std::exception&) {
                // An allocation that failed in the watch: what it reported is stale from here.
            }
            if (!watched) {
                tracker.lost();
            }
            ended.set_value();
        });
    } catch (const std::system_error&) {
        return;
    }
    ended_ = std::move(ended_future);
}

bool Watcher::join(std::chrono::steady_clock::time_point deadline) {
    if (ended_.valid() && ended_.wait_until(deadline) != std::future_status::ready) {
        return false;
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    return true;
}

}  // namespace gamepads
