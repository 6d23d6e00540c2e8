#include "gamepads/presence.h"

namespace gamepads {

void PresenceTracker::arrived(std::string_view id) {
    devices_.emplace(id);
    publish();
}

void PresenceTracker::departed(std::string_view id) {
    if (const auto found = devices_.find(id); found != devices_.end()) {
        devices_.erase(found);
    }
    publish();
}

void PresenceTracker::listed() {
    listed_ = true;
    publish();
}

void PresenceTracker::lost() {
    devices_.clear();
    listed_ = false;
    publish();
}

void PresenceTracker::publish() {
    // Before the listing, an empty set only means that the listing has not come yet.
    const bool present = !listed_ || !devices_.empty();
    if (presence_.set(present) && changed_) {
        changed_(present);
    }
}

}  // namespace gamepads
