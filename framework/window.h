#pragma once
// A top-level window with one web view, created from a WindowDefinition. It reports its resize, move,
// close and focus events to the app; the app's window-event hook may prevent a close.

#include <QMainWindow>
#include <functional>
#include <string>

#include "framework/context.h"

class QWebEngineView;
class QWebEngineProfile;

namespace framework {

class WebPage;

struct WindowEvent {
    enum class Kind { resized, moved, close_requested, focused, unfocused };
    Kind kind = Kind::resized;
    // Set by a hook on close_requested to keep the window.
    bool prevent_close = false;
};

class Window final : public QMainWindow {
    Q_OBJECT
  public:
    using EventSink = std::function<void(Window&, WindowEvent&)>;

    Window(const WindowDefinition& definition, QWebEngineProfile* profile,
           std::function<bool(const QUrl&)> top_level_allowed, EventSink sink);
    ~Window() override;

    [[nodiscard]] const std::string& label() const { return label_; }
    [[nodiscard]] WebPage* page() const { return page_; }
    [[nodiscard]] QWebEngineView* view() const { return view_; }

    // Show, leave the minimized state, take the focus; each step is tried regardless of the others.
    void show_and_focus();
    // Fullscreen on or off; leaving fullscreen returns to maximized or normal as before.
    void set_fullscreen(bool on);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void report(WindowEvent::Kind kind);

    std::string label_;
    EventSink sink_;
    QWebEngineView* view_ = nullptr;
    WebPage* page_ = nullptr;
};

}  // namespace framework
