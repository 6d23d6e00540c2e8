#pragma once
// Hands URLs from the page ("plugin:opener|open_url") to the system opener, after the URL scope check.
// The opener may block for a while (a browser started in the foreground), so it runs off the GUI thread: as
// a task of a group that the program's exit stops and joins, and whose stop ends the wait for the opener.

#include <functional>
#include <stop_token>
#include <string>

#include "framework/plugin.h"

namespace runtime {
class Runtime;
class TaskGroup;
}  // namespace runtime

namespace framework::plugins {

class Opener final : public Plugin {
  public:
    // Opens one target with the system's opener; false when that failed. Called on the runtime's blocking
    // pool; a stop requested through `stop` ends the wait for the opener program, which then goes on by
    // itself.
    using OpenFunction = std::function<bool(const std::string& target, std::stop_token stop)>;
    // Whether the page may open this URL (the opener's URL scope).
    using Scope = std::function<bool(std::string_view url)>;

    // Each open runs as a task of `tasks`, whose owner stops and joins it (the program's exit, within its
    // bound); an open that the group refuses is rejected with "internal_error". `runtime` and `tasks` must
    // outlive the plugin and every open still running when it goes.
    Opener(runtime::Runtime& runtime, runtime::TaskGroup& tasks, Scope scope, OpenFunction open);

    [[nodiscard]] std::string_view name() const override { return "opener"; }
    bool handle(std::string_view command, const nlohmann::json& args, Window& window,
                const runtime::CommandResponder& responder) override;

  private:
    runtime::Runtime& runtime_;
    runtime::TaskGroup& tasks_;
    Scope scope_;
    OpenFunction open_;
};

}  // namespace framework::plugins
