#pragma once
// The controller watch as a component: the system's watch runs on a thread of its own and feeds the
// presence that the page reads and is told about.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "gamepads/presence.h"
#include "platform/gamepads.h"
#include "runtime/async/component.h"
#include "runtime/async/component_thread.h"
#include "runtime/command/command.h"

namespace gamepads {

inline constexpr std::string_view kModule = "gamepads";
// Recorded when the watch cannot start or begin, or breaks off: the page then listens for pads as it would
// without a watch.
inline constexpr std::string_view kWatchFailedCode = "gamepad_watch_failed";

// platform::watch_gamepads, or a test's stand-in.
using Watch = std::function<std::expected<void, std::string>(platform::GamepadSink&, std::stop_token)>;

class Watcher final : public runtime::Component {
  public:
    // `changed` is called on the watch's thread with each new presence; `record` with each failure.
    Watcher(Watch watch, std::shared_ptr<Presence> presence, std::function<void(bool)> changed,
            runtime::Recorder record);
    // Stops the watch and waits for its thread.
    ~Watcher() override = default;
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    [[nodiscard]] std::string_view name() const override { return "gamepad watch"; }
    // A thread that cannot start leaves presence at "may be present".
    void start() override;
    void stop() override { thread_.request_stop(); }
    [[nodiscard]] bool join(std::chrono::steady_clock::time_point deadline) override {
        return thread_.join(deadline);
    }

  private:
    // The thread body: the watch until the stop, then whatever its end says about presence.
    void watch(std::stop_token stop);

    Watch watch_;
    std::shared_ptr<Presence> presence_;
    std::function<void(bool)> changed_;
    runtime::Recorder record_;
    runtime::ComponentThread thread_;  // last: joined first, while the members above still exist
};

}  // namespace gamepads
