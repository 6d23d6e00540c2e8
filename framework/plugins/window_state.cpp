#include "framework/plugins/window_state.h"

#include "framework/app.h"
#include "framework/window.h"

namespace framework::plugins {

WindowState::WindowState(std::filesystem::path file) : file_(std::move(file)) {}

WindowRecord record_of(const Window& window, const WindowRecord& previous) {
    WindowRecord record = previous;
    const Qt::WindowStates state = window.windowState();
    // A maximized, minimized or fullscreen window reports the size of that state; the record keeps the
    // normal geometry, which is what the next start restores before it maximizes again.
    if (!(state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        // pos() is the frame position and size() the client size: exactly what move() and resize() take,
        // so a restored window does not drift by the title bar's height.
        record.width = static_cast<std::uint32_t>(window.size().width());
        record.height = static_cast<std::uint32_t>(window.size().height());
        record.x = window.pos().x();
        record.y = window.pos().y();
    }
    if (!(state & Qt::WindowMinimized)) {
        const QRect normal = window.normalGeometry();
        record.prev_x = normal.x();
        record.prev_y = normal.y();
        record.maximized = state.testFlag(Qt::WindowMaximized);
    }
    return record;
}

void WindowState::on_window_created(Window& window) {
    if (records_.empty()) {
        records_ = read_window_records(file_);
    }
    const auto it = records_.find(window.label());
    if (it == records_.end()) {
        return;
    }
    const WindowRecord& record = it->second;
    if (record.width > 0 && record.height > 0) {
        window.resize(static_cast<int>(record.width), static_cast<int>(record.height));
    }
    // Ignored by compositors that place windows themselves (Wayland).
    window.move(record.x, record.y);
    if (record.maximized) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    }
}

bool WindowState::save(App& app) {
    for (Window* window : app.windows()) {
        const auto it = records_.find(window->label());
        records_[window->label()] = record_of(*window, it == records_.end() ? WindowRecord{} : it->second);
    }
    ++writes_;
    return write_window_records(file_, records_).has_value();
}

void WindowState::on_exit(App& app) {
    [[maybe_unused]] const bool saved = save(app);
}

}  // namespace framework::plugins
