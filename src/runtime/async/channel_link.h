#pragma once
// How another thread reaches a channel that one waiter owns. A channel belongs to its executor's context and
// must be destroyed while that context is still there; once a waiter has been woken, its context may end at
// any moment (a test's own io_context, say), so the thread that woke it must never hold the channel's last
// reference. Such a thread holds a link instead: it uses the channel under the link's lock, and the waiter's
// side cuts the link before its channel goes, waiting for a use in progress. A use after the cut finds
// nothing.

#include <mutex>

namespace runtime::detail {

template <class Channel>
class ChannelLink {
  public:
    explicit ChannelLink(Channel& channel) : channel_(&channel) {}
    ChannelLink(const ChannelLink&) = delete;
    ChannelLink& operator=(const ChannelLink&) = delete;

    // Calls `use(channel)` under the lock and gives true; false, without a call, once the link is cut. `use`
    // must not wait: a channel's try_send posts its receiver's handler and returns.
    template <class Use>
    bool use(Use&& use) {
        const std::lock_guard lock(mutex_);
        if (channel_ == nullptr) {
            return false;
        }
        use(*channel_);
        return true;
    }

    // By the channel's owner, before the channel goes.
    void cut() noexcept {
        const std::lock_guard lock(mutex_);
        channel_ = nullptr;
    }

  private:
    std::mutex mutex_;  // guards channel_, and the channel's use through it
    Channel* channel_;
};

}  // namespace runtime::detail
