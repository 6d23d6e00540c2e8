/*
 * Turns the page's exit and restart commands into requests to the app that on_start() stored. In
 * both cases the page is answered before the app is asked to end.
 */
#include "framework/plugins/process.h"

#include <nlohmann/json.hpp>

#include "framework/app.h"

namespace framework::plugins {

Process::Process(std::function<void()> before_restart) : before_restart_(std::move(before_restart)) {}

bool Process::on_start(App& app) {
    app_ = &app;
    return true;
}

bool Process::handle(std::string_view command, const nlohmann::json& args, Window& /*window*/,
                     const runtime::CommandResponder& responder) {
    // Before on_start() there is no app to ask, so every command is reported as unknown.
    if (app_ == nullptr) {
        return false;
    }
    if (command == "exit") {
        // Stays 0 unless an integer is given: {"code": 3} exits with 3, {"code": "3"} with 0.
        int code = 0;
        if (const auto it = args.find("code"); it != args.end() && it->is_number_integer()) {
            code = it->get<int>();
        }
        responder.resolve("null");
        app_->request_exit(code);
        return true;
    }
    if (command == "restart") {
        if (before_restart_) {
            before_restart_();
        }
        responder.resolve("null");
        app_->request_restart();
        return true;
    }
    return false;
}

}  // namespace framework::plugins
