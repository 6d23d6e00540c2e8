#pragma once
// exit and restart for the page ("plugin:process|exit", "plugin:process|restart"). A restart ends this run
// through the orderly exit; the program then starts itself again once the event loop and the window are
// gone. `before_restart` runs first, so that the new process does not find the old one still answering
// as the running instance.

#include <functional>

#include "framework/plugin.h"

namespace framework::plugins {

class Process final : public Plugin {
  public:
    explicit Process(std::function<void()> before_restart = {});

    [[nodiscard]] std::string_view name() const override { return "process"; }
    bool on_start(App& app) override;
    bool handle(std::string_view command, const nlohmann::json& args, Window& window,
                const runtime::CommandResponder& responder) override;

  private:
    App* app_ = nullptr;
    std::function<void()> before_restart_;
};

}  // namespace framework::plugins
