#pragma once
// A watch channel: one latest value with a version counter. Senders replace the value; every receiver can
// read it at any time and wait for the next change. When the last sender goes away the channel is closed,
// and waiting receivers wake to learn it. Made for state that many readers follow (now playing, lighting,
// a shutdown flag): a reader that falls behind sees only the newest value, never a queue.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "runtime/async/doorbell.h"
#include "runtime/async/subscribers.h"

namespace runtime {

namespace asio = boost::asio;

template <class T>
class WatchSender;
template <class T>
class WatchReceiver;

namespace detail {

template <class T>
struct WatchState : Subscribers {
    WatchState(const asio::any_io_executor& ex, T initial) : Subscribers(ex), value(std::move(initial)) {}

    // Guarded by the mutex.
    T value;
    std::uint64_t version = 0;
};

}  // namespace detail

template <class T>
[[nodiscard]] std::pair<WatchSender<T>, WatchReceiver<T>> make_watch(const asio::any_io_executor& executor,
                                                                     T initial);

template <class T>
class WatchSender : public detail::SenderHold<detail::WatchState<T>> {
    using detail::SenderHold<detail::WatchState<T>>::state_;

  public:
    // Stores `value` as the newest and wakes every receiver, even when none is left to see it.
    void send_replace(T value) {
        std::vector<detail::Doorbell::Ringer> bells;
        {
            std::lock_guard lock(state_->mutex);
            state_->value = std::move(value);
            ++state_->version;
            bells = state_->bells_locked();
        }
        detail::Subscribers::ring_all(bells);
    }

    // Lets `modify(T&)` change the value in place under the lock; only when it returns true is the change
    // announced (version raised, receivers woken). Returns what `modify` returned.
    template <class Modify>
    bool send_if_modified(Modify&& modify) {
        std::vector<detail::Doorbell::Ringer> bells;
        {
            std::lock_guard lock(state_->mutex);
            if (!modify(state_->value)) {
                return false;
            }
            ++state_->version;
            bells = state_->bells_locked();
        }
        detail::Subscribers::ring_all(bells);
        return true;
    }

    // A copy of the current value.
    [[nodiscard]] T current() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }
    // A new receiver that has seen the current value.
    [[nodiscard]] WatchReceiver<T> subscribe() const { return WatchReceiver<T>(state_); }
    [[nodiscard]] std::size_t receiver_count() const {
        std::lock_guard lock(state_->mutex);
        return state_->receivers.size();
    }

  private:
    friend std::pair<WatchSender<T>, WatchReceiver<T>> make_watch<T>(const asio::any_io_executor&, T);
    explicit WatchSender(std::shared_ptr<detail::WatchState<T>> state)
        : detail::SenderHold<detail::WatchState<T>>(std::move(state)) {}
};

template <class T>
class WatchReceiver {
  public:
    // A copy starts where this receiver stands: what it has seen, the copy has seen.
    WatchReceiver(const WatchReceiver& other) : state_(other.state_), seen_(other.seen_) { attach(); }
    WatchReceiver(WatchReceiver&& other) noexcept
        : state_(std::move(other.state_)),
          bell_(std::move(other.bell_)),
          id_(other.id_),
          seen_(other.seen_) {}
    WatchReceiver& operator=(WatchReceiver other) noexcept {
        std::swap(state_, other.state_);
        std::swap(bell_, other.bell_);
        std::swap(id_, other.id_);
        std::swap(seen_, other.seen_);
        return *this;
    }
    ~WatchReceiver() { detach(); }

    // A copy of the current value; does not mark it seen.
    [[nodiscard]] T borrow() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }
    // A copy of the current value, marked seen.
    [[nodiscard]] T borrow_and_update() {
        std::lock_guard lock(state_->mutex);
        seen_ = state_->version;
        return state_->value;
    }
    // True when a value newer than the last one seen is there.
    [[nodiscard]] bool has_changed() const {
        std::lock_guard lock(state_->mutex);
        return state_->version != seen_;
    }
    // True when every sender is gone.
    [[nodiscard]] bool closed() const {
        std::lock_guard lock(state_->mutex);
        return state_->senders == 0;
    }

    // Waits until a value newer than the last one seen is there and marks it seen: true. False once the
    // channel is closed and nothing newer came. Throws boost::system::system_error when cancelled.
    asio::awaitable<bool> changed() {
        for (;;) {
            {
                std::lock_guard lock(state_->mutex);
                if (state_->version != seen_) {
                    seen_ = state_->version;
                    co_return true;
                }
                if (state_->senders == 0) {
                    co_return false;
                }
            }
            // A ring between the check and the wait is kept by the doorbell, so no change is missed.
            auto bell = bell_;
            if (!co_await bell->wait()) {
                throw boost::system::system_error(asio::error::operation_aborted);
            }
        }
    }

  private:
    friend class WatchSender<T>;
    friend std::pair<WatchSender<T>, WatchReceiver<T>> make_watch<T>(const asio::any_io_executor&, T);
    explicit WatchReceiver(std::shared_ptr<detail::WatchState<T>> state) : state_(std::move(state)) {
        attach();
        std::lock_guard lock(state_->mutex);
        seen_ = state_->version;
    }

    void attach() {
        bell_ = std::make_shared<detail::Doorbell>(state_->executor);
        std::lock_guard lock(state_->mutex);
        id_ = state_->add_receiver_locked(bell_->ringer());
    }
    void detach() noexcept {
        if (state_) {
            state_->remove_receiver(id_);
        }
    }

    std::shared_ptr<detail::WatchState<T>> state_;
    // Shared only with a wait in progress, so that a wait outlives a move of its receiver; senders hold its
    // ringer.
    std::shared_ptr<detail::Doorbell> bell_;
    std::uint64_t id_ = 0;
    std::uint64_t seen_ = 0;
};

template <class T>
std::pair<WatchSender<T>, WatchReceiver<T>> make_watch(const asio::any_io_executor& executor, T initial) {
    auto state = std::make_shared<detail::WatchState<T>>(executor, std::move(initial));
    WatchSender<T> sender(state);
    WatchReceiver<T> receiver(state);
    return {std::move(sender), std::move(receiver)};
}

}  // namespace runtime
