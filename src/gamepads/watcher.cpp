#include "gamepads/watcher.h"

#include <exception>

namespace gamepads {

Watcher::Watcher(Watch watch, std::shared_ptr<Presence> presence, std::function<void(bool)> changed,
                 runtime::Recorder record)
    : watch_(std::move(watch)),
      presence_(std::move(presence)),
      changed_(std::move(changed)),
      record_(std::move(record)) {}

void Watcher::start() {
    if (!thread_.start([this](std::stop_token stop) { watch(std::move(stop)); }) && record_) {
        record_(kWatchFailedCode, kModule);
    }
}

void Watcher::watch(std::stop_token stop) {
    PresenceTracker tracker(*presence_, changed_);
    try {
        if (!watch_(tracker, std::move(stop)).has_value()) {
            tracker.lost();
            if (record_) {
                record_(kWatchFailedCode, kModule);
            }
        }
    } catch (const std::exception&) {
        // An allocation that failed in the watch or in telling the page: what the watch reported is stale
        // from here, and the thread must still end normally.
        try {
            tracker.lost();
        } catch (const std::exception&) {
        }
    }
}

}  // namespace gamepads
