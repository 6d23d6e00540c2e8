#pragma once
// The window-event hook: saves the geometry once a resize or move stream has been quiet for a while, and
// turns a close of the window "main" into hiding it while update notifications are on.

#include <QPointer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace framework {
class Window;
struct WindowEvent;
}  // namespace framework

namespace window_state {

// How long a resize or move stream must be quiet before the geometry is saved.
inline constexpr std::chrono::milliseconds kQuietPeriod{500};

class Watcher {
  public:
    // Saves the geometry of every window (the window-state plugin's save).
    using Save = std::function<void()>;
    // The update_notifications setting; nothing when it is missing or cannot be read.
    using UpdateNotifications = std::function<std::optional<bool>()>;

    Watcher(std::chrono::milliseconds quiet, Save save, UpdateNotifications update_notifications);

    // The hook, GUI thread. Resized/moved: count the event and save after the quiet period unless a newer
    // event came. Close of "main": prevented (the window hides) unless update_notifications is false.
    void on_window_event(framework::Window& window, framework::WindowEvent& event);

    [[nodiscard]] std::uint64_t generation() const { return generation_.load(); }

  private:
    void save_after_quiet(const QPointer<framework::Window>& window, std::uint64_t generation);

    std::chrono::milliseconds quiet_;
    Save save_;
    UpdateNotifications update_notifications_;
    // Counts the resize and move events of all windows together; the last event's task is the only one
    // that finds its own number still current.
    std::atomic<std::uint64_t> generation_{0};
};

}  // namespace window_state
