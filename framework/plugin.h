#pragma once
// A plugin extends the app at fixed points of its life and may answer plugin commands of the page
// ("plugin:NAME|COMMAND"). Every member runs on the GUI thread.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "runtime/command/command_call.h"

namespace framework {

class App;
class Window;

class Plugin {
  public:
    virtual ~Plugin() = default;

    // The NAME part of "plugin:NAME|COMMAND".
    [[nodiscard]] virtual std::string_view name() const = 0;
    // Before any web-engine object exists. False ends the start quietly: the app runs no loop, exit code 0.
    virtual bool on_start(App& /*app*/) { return true; }
    // After the window exists, before it is first shown.
    virtual void on_window_created(Window& /*window*/) {}
    // A permitted command of this plugin from the page of `window`. Returns false when the plugin has no
    // such command; when it returns true it has answered or will answer through `responder`.
    virtual bool handle(std::string_view /*command*/, const nlohmann::json& /*args*/, Window& /*window*/,
                        const runtime::CommandResponder& /*responder*/) {
        return false;
    }
    // On the final exit, after the application's own exit handler.
    virtual void on_exit(App& /*app*/) {}
};

}  // namespace framework
