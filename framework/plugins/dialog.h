#pragma once
// The file-open dialog for the page ("plugin:dialog|open"). The dialog is not modal and the loop keeps
// running; the call is answered when the user chooses or cancels.

#include "framework/plugin.h"

namespace framework::plugins {

class Dialog final : public Plugin {
  public:
    [[nodiscard]] std::string_view name() const override { return "dialog"; }
    // open {options: {title?, multiple?, directory?, defaultPath?, filters?: [{name, extensions}]}}:
    // resolves with the chosen path (a list with multiple), or null when cancelled.
    bool handle(std::string_view command, const nlohmann::json& args, Window& window,
                const runtime::CommandResponder& responder) override;
};

}  // namespace framework::plugins
