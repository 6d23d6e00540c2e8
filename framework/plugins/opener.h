#pragma once
// Hands URLs from the page ("plugin:opener|open_url") to the system opener, after the URL scope check.
// The opener may block for a while (a browser started in the foreground), so it runs off the GUI thread.

#include <functional>
#include <string>

#include "framework/plugin.h"

namespace framework::plugins {

class Opener final : public Plugin {
  public:
    // Opens one target with the system's opener; false when that failed. Called on a pool thread.
    using OpenFunction = std::function<bool(const std::string& target)>;
    // Whether the page may open this URL (the opener's URL scope).
    using Scope = std::function<bool(std::string_view url)>;

    Opener(Scope scope, OpenFunction open);

    [[nodiscard]] std::string_view name() const override { return "opener"; }
    bool handle(std::string_view command, const nlohmann::json& args, Window& window,
                const runtime::CommandResponder& responder) override;

  private:
    Scope scope_;
    OpenFunction open_;
};

}  // namespace framework::plugins
