#pragma once
// The remote server as one of the program's background components: started at launch when the setting
// remote_enabled is on, stopped at the orderly exit without waiting.

#include <memory>

#include "runtime/component.h"

namespace remote {

class Remote;

class ServerComponent final : public runtime::Component {
  public:
    ServerComponent(std::shared_ptr<Remote> remote, bool start_at_launch)
        : remote_(std::move(remote)), start_at_launch_(start_at_launch) {}

    [[nodiscard]] std::string_view name() const override { return "remote server"; }
    // Launches the start as a task when asked to start at launch; its outcome shows in remote_status.
    void start() override;
    // Stops the server when its lock is free; a start or stop holding it is left alone.
    void stop() override;
    // Nothing of the server is waited for.
    [[nodiscard]] bool join(std::chrono::steady_clock::time_point) override { return true; }

  private:
    std::shared_ptr<Remote> remote_;
    bool start_at_launch_;
};

}  // namespace remote
