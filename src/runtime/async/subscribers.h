#pragma once
// What the fan-out channels (watch, broadcast) share: the count of their senders, whose last one closes the
// channel, and their receivers' doorbells. A channel's state derives from it, and its mutex guards that
// state's own members too.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "runtime/async/doorbell.h"

namespace runtime::detail {

struct Subscribers {
    explicit Subscribers(const asio::any_io_executor& ex) : executor(ex) {}

    // Every receiver's doorbell; taken under the lock and rung after it is let go.
    [[nodiscard]] std::vector<Doorbell::Ringer> bells_locked() const {
        std::vector<Doorbell::Ringer> out;
        out.reserve(receivers.size());
        for (const auto& [id, bell] : receivers) {
            out.push_back(bell);
        }
        return out;
    }
    // Rings every bell; called without the lock held.
    static void ring_all(const std::vector<Doorbell::Ringer>& bells) {
        for (const auto& bell : bells) {
            bell.ring();
        }
    }

    void add_sender() {
        std::lock_guard lock(mutex);
        ++senders;
    }
    // The last sender closes the channel: every waiting receiver wakes and finds it closed.
    void remove_sender() noexcept {
        std::vector<Doorbell::Ringer> bells;
        {
            std::lock_guard lock(mutex);
            if (--senders == 0) {
                bells = bells_locked();
            }
        }
        ring_all(bells);
    }
    // Registers a receiver's doorbell under the lock, which the caller holds; gives the receiver's id.
    std::uint64_t add_receiver_locked(Doorbell::Ringer bell) {
        const std::uint64_t id = next_receiver++;
        receivers.emplace(id, std::move(bell));
        return id;
    }
    void remove_receiver(std::uint64_t id) noexcept {
        std::lock_guard lock(mutex);
        receivers.erase(id);
    }

    const asio::any_io_executor executor;
    std::mutex mutex;  // guards every member below and the members of the channel state that derives
    std::size_t senders = 0;
    std::uint64_t next_receiver = 0;
    std::map<std::uint64_t, Doorbell::Ringer> receivers;
};

// A sender's hold on its channel's state: every copy counts as a sender of its own, a moved-from hold as
// none, and the last one to go closes the channel.
template <class State>
class SenderHold {
  public:
    SenderHold(const SenderHold& other) : state_(other.state_) { state_->add_sender(); }
    SenderHold(SenderHold&& other) noexcept : state_(std::move(other.state_)) {}
    SenderHold& operator=(SenderHold other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~SenderHold() {
        if (state_) {
            state_->remove_sender();
        }
    }

  protected:
    explicit SenderHold(std::shared_ptr<State> state) : state_(std::move(state)) { state_->add_sender(); }

    std::shared_ptr<State> state_;
};

}  // namespace runtime::detail
