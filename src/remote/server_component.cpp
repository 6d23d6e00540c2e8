#include "remote/server_component.h"

#include "remote/lifecycle.h"
#include "remote/remote.h"

namespace remote {

void ServerComponent::start() {
    if (start_at_launch_) {
        spawn_server_start(*remote_);
    }
}

void ServerComponent::stop() {
    remote_->tasks().stop();
    stop_if_idle(*remote_);
}

bool ServerComponent::join(std::chrono::steady_clock::time_point deadline) {
    const bool ended = remote_->tasks().join(deadline);
    stop_if_idle(*remote_);
    return ended;
}

}  // namespace remote
