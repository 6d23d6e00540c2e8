#include "remote/server_component.h"

#include "remote/lifecycle.h"

namespace remote {

void ServerComponent::start() {
    if (start_at_launch_) {
        spawn_server_start(*remote_);
    }
}

void ServerComponent::stop() {
    stop_if_idle(*remote_);
}

}  // namespace remote
