#pragma once
// Whether a game controller may be connected, for the page, which listens for pads only then: the system's
// watch keeps the set of connected controllers and publishes each change of presence.

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "platform/gamepads.h"

namespace gamepads {

// Sent to the page when presence changes; the payload is true or false.
inline constexpr std::string_view kPresenceEvent = "gamepads://presence";

// True until the watch has listed the connected controllers, and again for good when the watch fails: the
// page then listens as it would without a watch. Any thread.
class Presence {
  public:
    [[nodiscard]] bool present() const { return present_.load(); }
    // True when the value changed.
    bool set(bool present) { return present_.exchange(present) != present; }

  private:
    std::atomic<bool> present_{true};
};

// The watch's receiver: keeps the connected devices and calls `changed` on the watching thread each time
// presence changes.
class PresenceTracker final : public platform::GamepadSink {
  public:
    PresenceTracker(Presence& presence, std::function<void(bool)> changed)
        : presence_(presence), changed_(std::move(changed)) {}

    void arrived(std::string_view id) override;
    void departed(std::string_view id) override;
    void listed() override;
    // The watch failed: nothing it reported can be trusted any more.
    void lost();

  private:
    void publish();

    Presence& presence_;
    std::function<void(bool)> changed_;
    std::set<std::string, std::less<>> devices_;
    bool listed_ = false;
};

}  // namespace gamepads
