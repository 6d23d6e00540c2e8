#pragma once
// The controller watch as a component: the system's watch runs on a thread of its own and feeds the
// presence that the page reads and is told about.

#include <chrono>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "gamepads/presence.h"
#include "platform/gamepads.h"
#include "runtime/component.h"

namespace gamepads {

// platform::watch_gamepads, or a test's stand-in.
using Watch = std::function<std::expected<void, std::string>(platform::GamepadSink&, std::stop_token)>;

class Watcher final : public runtime::Component {
  public:
    // `changed` is called on the watch's thread with each new presence.
    Watcher(Watch watch, std::shared_ptr<Presence> presence, std::function<void(bool)> changed);
    // Stops the watch and waits for its thread.
    ~Watcher() override = default;
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    [[nodiscard]] std::string_view name() const override { return "gamepad watch"; }
    // A thread that cannot start leaves presence at "may be present".
    void start() override;
    void stop() override { thread_.request_stop(); }
    [[nodiscard]] bool join(std::chrono::steady_clock::time_point deadline) override;

  private:
    Watch watch_;
    std::shared_ptr<Presence> presence_;
    std::function<void(bool)> changed_;
    std::shared_future<void> ended_;  // ready when the thread body has returned; invalid before start()
    std::jthread thread_;             // last: joined first, while the members above still exist
};

}  // namespace gamepads
