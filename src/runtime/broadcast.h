#pragma once
// A broadcast channel of fixed capacity: every receiver gets every value sent after it subscribed, in order.
// The channel keeps the newest `capacity` values; a receiver that falls further behind skips ahead and is
// told how many values it missed. A send with no receiver is dropped. Closed when every sender is gone.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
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

#include "runtime/doorbell.h"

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
struct BroadcastState {
    BroadcastState(const asio::any_io_executor& ex, std::size_t cap) : executor(ex), capacity(cap) {}

    [[nodiscard]] std::vector<std::shared_ptr<Doorbell>> bells_locked() const {
        std::vector<std::shared_ptr<Doorbell>> out;
        out.reserve(receivers.size());
        for (const auto& [id, bell] : receivers) {
            out.push_back(bell);
        }
        return out;
    }

    const asio::any_io_executor executor;
    const std::size_t capacity;
    std::mutex mutex;  // guards every member below
    // The newest values; the first has sequence number `first`.
    std::deque<T> values;
    std::uint64_t first = 0;
    std::size_t senders = 0;
    std::uint64_t next_receiver = 0;
    std::map<std::uint64_t, std::shared_ptr<Doorbell>> receivers;
};

}  // namespace detail

template <class T>
[[nodiscard]] std::pair<BroadcastSender<T>, BroadcastReceiver<T>> make_broadcast(
    const asio::any_io_executor& executor, std::size_t capacity);

template <class T>
class BroadcastSender {
  public:
    BroadcastSender(const BroadcastSender& other) : state_(other.state_) { attach(); }
    BroadcastSender(BroadcastSender&& other) noexcept : state_(std::move(other.state_)) {}
    BroadcastSender& operator=(BroadcastSender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~BroadcastSender() { detach(); }

    // Hands `value` to every current receiver and returns how many there are; with none it is dropped.
    std::size_t send(T value) {
        std::vector<std::shared_ptr<detail::Doorbell>> bells;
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
        for (const auto& bell : bells) {
            bell->ring();
        }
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
    explicit BroadcastSender(std::shared_ptr<detail::BroadcastState<T>> state) : state_(std::move(state)) {
        attach();
    }
    void attach() {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    void detach() noexcept {
        if (!state_) {
            return;
        }
        std::vector<std::shared_ptr<detail::Doorbell>> bells;
        {
            std::lock_guard lock(state_->mutex);
            if (--state_->senders == 0) {
                bells = state_->bells_locked();
            }
        }
        for (const auto& bell : bells) {
            bell->ring();
        }
        state_.reset();
    }

    std::shared_ptr<detail::BroadcastState<T>> state_;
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
        id_ = state_->next_receiver++;
        next_ = state_->first + state_->values.size();
        state_->receivers.emplace(id_, bell_);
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
        if (!state_) {
            return;
        }
        std::lock_guard lock(state_->mutex);
        state_->receivers.erase(id_);
    }

    std::shared_ptr<detail::BroadcastState<T>> state_;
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
