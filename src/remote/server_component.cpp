#include "remote/server_component.h"

#include <algorithm>

#include "remote/lifecycle.h"
#include "remote/remote.h"

namespace remote {

namespace {

using namespace std::chrono_literals;

// How long the exit lets the sessions send their close 1001 before it cancels them: a cancelled session
// ends at its next wait, without a close frame. The sessions close at once, side by side, and a close gives
// up after the connection's close bound (1 s).
constexpr std::chrono::milliseconds kCloseWait = 1'500ms;

}  // namespace

void ServerComponent::start() {
    if (start_at_launch_) {
        spawn_server_start(*remote_);
    }
}

void ServerComponent::stop() {
    closing_ = stop_if_idle(*remote_);
    if (!closing_) {
        remote_->tasks().stop();
    }
}

bool ServerComponent::join(std::chrono::steady_clock::time_point deadline) {
    if (closing_) {
        // Without a server nothing is left and this returns at once; with one, the accept loop and the
        // producers end on the shutdown, and the sessions after their close.
        (void)remote_->tasks().join(std::min(deadline, std::chrono::steady_clock::now() + kCloseWait));
        remote_->tasks().stop();
    }
    const bool ended = remote_->tasks().join(deadline);
    stop_if_idle(*remote_);
    return ended;
}

}  // namespace remote
