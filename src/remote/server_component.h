#pragma once
// The remote server as one of the program's background components: started at launch when the setting
// remote_enabled is on; at the orderly exit its tasks are stopped and waited for, and no server is left
// running once they have ended.

#include <memory>

#include "runtime/async/component.h"

namespace remote {

class Remote;

class ServerComponent final : public runtime::Component {
  public:
    ServerComponent(std::shared_ptr<Remote> remote, bool start_at_launch)
        : remote_(std::move(remote)), start_at_launch_(start_at_launch) {}

    [[nodiscard]] std::string_view name() const override { return "remote server"; }
    // Launches the start as a task when asked to start at launch; its outcome shows in remote_status.
    void start() override;
    // Stops the server when its lock is free, as switching it off does, so that every session closes with
    // 1001; the tasks are cancelled in join(). While a start or stop holds the lock, the tasks are cancelled
    // at once, that start among them; it is not waited for here.
    void stop() override;
    // Gives the sessions a short while to send their close, then cancels what is left and waits for it. A
    // start that held the lock is among what it waits for; the server such a start left running is then
    // stopped: its responder goes while the provider that made it still exists.
    [[nodiscard]] bool join(std::chrono::steady_clock::time_point deadline) override;

  private:
    std::shared_ptr<Remote> remote_;
    bool start_at_launch_;
    // Set by stop() when it raised the shutdown itself: the sessions close by themselves before the cancel.
    bool closing_ = false;
};

}  // namespace remote
