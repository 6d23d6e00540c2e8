#include "framework/window.h"

#include <QCloseEvent>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "framework/page.h"

namespace framework {

Window::Window(const WindowDefinition& definition, QWebEngineProfile* profile,
               std::function<bool(const QUrl&)> top_level_allowed, EventSink sink)
    : label_(definition.label), sink_(std::move(sink)) {
    setWindowTitle(QString::fromStdString(definition.title));
    resize(definition.width, definition.height);
    setMinimumSize(definition.min_width, definition.min_height);

    view_ = new QWebEngineView(this);
    // The page belongs to the view, and the view to this window; the profile outlives all of them.
    page_ = new WebPage(profile, std::move(top_level_allowed), view_);
    view_->setPage(page_);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    setCentralWidget(view_);

    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
}

Window::~Window() {
    // The page must go before the profile it uses; it is a child of the view, which dies with us anyway,
    // but deleting it here keeps the order explicit whatever owns the profile.
    view_->setPage(nullptr);
    delete page_;
    page_ = nullptr;
}

void Window::show_and_focus() {
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void Window::set_fullscreen(bool on) {
    const Qt::WindowStates state = windowState();
    if (on == state.testFlag(Qt::WindowFullScreen)) {
        return;
    }
    // Only the fullscreen bit flips, so the maximized bit survives a round trip.
    setWindowState(state ^ Qt::WindowFullScreen);
}

void Window::report(WindowEvent::Kind kind) {
    WindowEvent event{kind, false};
    if (sink_) {
        sink_(*this, event);
    }
}

void Window::closeEvent(QCloseEvent* event) {
    WindowEvent close{WindowEvent::Kind::close_requested, false};
    if (sink_) {
        sink_(*this, close);
    }
    if (close.prevent_close) {
        event->ignore();
        hide();
        return;
    }
    event->accept();
}

void Window::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    report(WindowEvent::Kind::resized);
}

void Window::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    report(WindowEvent::Kind::moved);
}

void Window::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        report(isActiveWindow() ? WindowEvent::Kind::focused : WindowEvent::Kind::unfocused);
    }
}

}  // namespace framework
