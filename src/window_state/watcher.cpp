#include "window_state/watcher.h"

#include <QTimer>

#include "framework/context.h"
#include "framework/window.h"

namespace window_state {

Watcher::Watcher(std::chrono::milliseconds quiet, Save save, UpdateNotifications update_notifications)
    : quiet_(quiet), save_(std::move(save)), update_notifications_(std::move(update_notifications)) {}

void Watcher::on_window_event(framework::Window& window, framework::WindowEvent& event) {
    using Kind = framework::WindowEvent::Kind;
    switch (event.kind) {
        case Kind::resized:
        case Kind::moved:
            save_after_quiet(QPointer<framework::Window>(&window), generation_.fetch_add(1) + 1);
            return;
        case Kind::close_requested: {
            if (window.label() != framework::kMainLabel) {
                return;
            }
            // Missing or unreadable counts as on: hiding is the safe side, the tray can bring it back.
            const bool notifications = update_notifications_ ? update_notifications_().value_or(true) : true;
            event.prevent_close = notifications;
            return;
        }
        case Kind::focused:
        case Kind::unfocused:
            return;
    }
}

void Watcher::save_after_quiet(const QPointer<framework::Window>& window, std::uint64_t generation) {
    // A GUI-thread timer: every window question below must be asked on the GUI thread anyway.
    QTimer::singleShot(quiet_, window.data(), [this, window, generation] {
        if (generation_.load() != generation || !window) {
            return;
        }
        if (window->isFullScreen()) {
            return;
        }
        if (save_) {
            save_();
        }
    });
}

}  // namespace window_state
