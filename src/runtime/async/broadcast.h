#pragma once
// A broadcast channel of fixed capacity: every receiver gets every value sent after it subscribed, in order.
// The channel keeps the newest `capacity` values; a receiver that falls further behind skips ahead and is
// told how many values it missed. A send with no receiver is dropped. Closed when every sender is gone.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "runtime/async/doorbell.h"
#include "runtime/async/subscribers.h"

namespace runtime {

namespace asio = boost::asio;

// The receiver fell behind: `missed` values were dropped before it could read them.
struct BroadcastLagged {
    std::uint64_t missed = 0;
};
// Every sender is gone and the receiver has read everything that was sent.
struct BroadcastClosed {};

template <class T>
using BroadcastResult = std::variant<T, BroadcastLagged, BroadcastClosed>;

template <class T>
class BroadcastSender;
template <class T>
class BroadcastReceiver;

namespace detail {

template <class T>
struct BroadcastState : Subscribers {
    BroadcastState(const asio::any_io_executor& ex, std::size_t cap) : Subscribers(ex), capacity(cap) {}

    const std::size_t capacity;
    // Guarded by the mutex: the newest values; the first has sequence number `first`.
    std::deque<T> values;
    std::uint64_t first = 0;
};

}  // namespace detail

template <class T>
[[nodiscard]] std::pair<BroadcastSender<T>, BroadcastReceiver<T>> make_broadcast(
    const asio::any_io_executor& executor, std::size_t capacity);

template <class T>
class BroadcastSender : public detail::SenderHold<detail::BroadcastState<T>> {
    using detail::SenderHold<detail::BroadcastState<T>>::state_;

  public:
    // Hands `value` to every current receiver and returns how many there are; with none it is dropped.
    std::size_t send(T value) {
        std::vector<detail::Doorbell::Ringer> bells;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->receivers.empty()) {
                return 0;
            }
            state_->values.push_back(std::move(value));
            if (state_->values.size() > state_->capacity) {
                state_->values.pop_front();
                ++state_->first;
            }
            bells = state_->bells_locked();
        }
        detail::Subscribers::ring_all(bells);
        return bells.size();
    }

    // A receiver of every value sent from now on.
    [[nodiscard]] BroadcastReceiver<T> subscribe() const { return BroadcastReceiver<T>(state_); }
    [[nodiscard]] std::size_t receiver_count() const {
        std::lock_guard lock(state_->mutex);
        return state_->receivers.size();
    }

  private:
    friend std::pair<BroadcastSender<T>, BroadcastReceiver<T>> make_broadcast<T>(const asio::any_io_executor&,
                                                                                 std::size_t);
    explicit BroadcastSender(std::shared_ptr<detail::BroadcastState<T>> state)
        : detail::SenderHold<detail::BroadcastState<T>>(std::move(state)) {}
};

template <class T>
class BroadcastReceiver {
  public:
    BroadcastReceiver(BroadcastReceiver&& other) noexcept
        : state_(std::move(other.state_)),
          bell_(std::move(other.bell_)),
          id_(other.id_),
          next_(other.next_) {}
    BroadcastReceiver& operator=(BroadcastReceiver&& other) noexcept {
        if (this != &other) {
            detach();
            state_ = std::move(other.state_);
            bell_ = std::move(other.bell_);
            id_ = other.id_;
            next_ = other.next_;
        }
        return *this;
    }
    BroadcastReceiver(const BroadcastReceiver&) = delete;
    BroadcastReceiver& operator=(const BroadcastReceiver&) = delete;
    ~BroadcastReceiver() { detach(); }

    // The next value without waiting; none when nothing new is there (and the channel is open).
    [[nodiscard]] std::optional<BroadcastResult<T>> try_receive() {
        std::lock_guard lock(state_->mutex);
        return next_locked();
    }

    // The next value, waiting for one; lag and closing come as their own results. Throws
    // boost::system::system_error when cancelled.
    asio::awaitable<BroadcastResult<T>> receive() {
        for (;;) {
            {
                std::lock_guard lock(state_->mutex);
                if (auto ready = next_locked()) {
                    co_return std::move(*ready);
                }
            }
            auto bell = bell_;
            if (!co_await bell->wait()) {
                throw boost::system::system_error(asio::error::operation_aborted);
            }
        }
    }

  private:
    friend class BroadcastSender<T>;
    friend std::pair<BroadcastSender<T>, BroadcastReceiver<T>> make_broadcast<T>(const asio::any_io_executor&,
                                                                                 std::size_t);
    explicit BroadcastReceiver(std::shared_ptr<detail::BroadcastState<T>> state)
        : state_(std::move(state)), bell_(std::make_shared<detail::Doorbell>(state_->executor)) {
        std::lock_guard lock(state_->mutex);
        id_ = state_->add_receiver_locked(bell_->ringer());
        next_ = state_->first + state_->values.size();
    }

    std::optional<BroadcastResult<T>> next_locked() {
        if (next_ < state_->first) {
            const std::uint64_t missed = state_->first - next_;
            next_ = state_->first;
            return BroadcastResult<T>(BroadcastLagged{missed});
        }
        const std::uint64_t end = state_->first + state_->values.size();
        if (next_ < end) {
            return BroadcastResult<T>(std::in_place_index<0>, state_->values[next_++ - state_->first]);
        }
        if (state_->senders == 0) {
            return BroadcastResult<T>(BroadcastClosed{});
        }
        return std::nullopt;
    }

    void detach() noexcept {
        if (state_) {
            state_->remove_receiver(id_);
        }
    }

    std::shared_ptr<detail::BroadcastState<T>> state_;
    // Shared only with a wait in progress, so that a wait outlives a move of its receiver; senders hold its
    // ringer.
    std::shared_ptr<detail::Doorbell> bell_;
    std::uint64_t id_ = 0;
    // Sequence number of the next value this receiver reads.
    std::uint64_t next_ = 0;
};

template <class T>
std::pair<BroadcastSender<T>, BroadcastReceiver<T>> make_broadcast(const asio::any_io_executor& executor,
                                                                   std::size_t capacity) {
    auto state = std::make_shared<detail::BroadcastState<T>>(executor, capacity);
    BroadcastSender<T> sender(state);
    BroadcastReceiver<T> receiver(state);
    return {std::move(sender), std::move(receiver)};
}

}  // namespace runtime
