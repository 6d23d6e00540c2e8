/*
 * Forwards requests to the attached App, checking the pointer under the same mutex that attach
 * takes. Once attach(nullptr) has returned, no request is still inside the App, and later ones do
 * nothing.
 */
#include "lib/qt/app_handle_qt.h"

#include "framework/app.h"
#include "framework/context.h"

namespace lib::qt {

QtAppHandle::QtAppHandle(std::string identifier) : identifier_(std::move(identifier)) {}

void QtAppHandle::attach(framework::App* app) {
    std::lock_guard lock(mutex_);
    app_ = app;
}

void QtAppHandle::emit(std::string_view event, std::string json_payload) {
    std::lock_guard lock(mutex_);
    if (app_ != nullptr) {
        app_->emit(std::string(event), std::move(json_payload));
    }
}

void QtAppHandle::show_main_window() {
    std::lock_guard lock(mutex_);
    if (app_ != nullptr) {
        app_->show_window(std::string(framework::kMainLabel));
    }
}

void QtAppHandle::set_tray_tooltip(std::string text) {
    std::lock_guard lock(mutex_);
    if (app_ != nullptr) {
        app_->set_tray_tooltip(std::string(kTrayId), std::move(text));
    }
}

void QtAppHandle::request_exit(int code) {
    std::lock_guard lock(mutex_);
    if (app_ != nullptr) {
        app_->request_exit(code);
    }
}

// Takes no lock, since mutex_ covers app_ alone; the states can be reached whether or not an App
// is attached.
runtime::ManagedStates& QtAppHandle::states() {
    return states_;
}

}  // namespace lib::qt
