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
            try {
                if (!watch_(tracker, std::move(stop)).has_value()) {
                    tracker.lost();
                }
            } catch (const std::exception&) {
                // An allocation that failed in the watch or in telling the page: what the watch reported
                // is stale from here, and the thread must still say that it ended.
                try {
                    tracker.lost();
                } catch (const std::exception&) {
                }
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
