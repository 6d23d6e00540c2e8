#include "remote/remote.h"

#include "runtime/async/async.h"

namespace remote {

namespace {

// The broadcast's first receiver is dropped at once: the channel starts with no subscriber.
runtime::BroadcastSender<std::string> new_event_broadcast(runtime::Runtime& runtime) {
    auto [sender, receiver] = runtime::make_broadcast<std::string>(runtime.executor(), kEventCapacity);
    return std::move(sender);
}

}  // namespace

Remote::Remote(RemoteDeps deps) : events(new_event_broadcast(deps.runtime)), deps_(std::move(deps)) {}

void Remote::set_last_error(std::optional<std::string> text) {
    std::lock_guard lock(last_error_mutex_);
    last_error_ = std::move(text);
}

std::optional<std::string> Remote::last_error() const {
    std::lock_guard lock(last_error_mutex_);
    return last_error_;
}

}  // namespace remote
