#pragma once
// The manager's mailbox: an unbounded multi-producer queue that a blocking thread reads with a deadline.
// runtime::Channel is bounded and serves coroutines; the manager is a plain thread that must never make a
// sender wait, so it gets this small mutex-and-condition-variable queue instead.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

namespace lighting::manager {

struct Timeout {};
struct Closed {};

template <class T>
class Channel {
    struct State {
        std::mutex mutex;  // guards everything below
        std::condition_variable ready;
        std::deque<T> queue;
        std::size_t senders = 0;
        bool receiver_alive = true;
    };

  public:
    class Sender {
      public:
        Sender() = default;
        Sender(const Sender& other) : state_(other.state_) { attach(); }
        Sender& operator=(const Sender& other) {
            if (this != &other) {
                release();
                state_ = other.state_;
                attach();
            }
            return *this;
        }
        Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
        Sender& operator=(Sender&& other) noexcept {
            if (this != &other) {
                release();
                state_ = std::move(other.state_);
            }
            return *this;
        }
        ~Sender() { release(); }

        // Queues `value` without waiting; false (the value dropped) when the receiver is gone.
        bool send(T value) {
            if (!state_) {
                return false;
            }
            {
                std::lock_guard lock(state_->mutex);
                if (!state_->receiver_alive) {
                    return false;
                }
                state_->queue.push_back(std::move(value));
            }
            state_->ready.notify_one();
            return true;
        }

      private:
        friend class Channel;
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) { attach(); }

        void attach() {
            if (state_) {
                std::lock_guard lock(state_->mutex);
                ++state_->senders;
            }
        }
        void release() noexcept {
            if (!state_) {
                return;
            }
            bool last = false;
            {
                std::lock_guard lock(state_->mutex);
                last = --state_->senders == 0;
            }
            if (last) {
                state_->ready.notify_all();
            }
            state_.reset();
        }

        std::shared_ptr<State> state_;
    };

    class Receiver {
      public:
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&&) noexcept = default;
        Receiver(const Receiver&) = delete;
        Receiver& operator=(const Receiver&) = delete;
        // Later sends fail, and whatever is still queued is destroyed now: a queued one-shot reply is
        // broken at once instead of keeping its waiter until the bound.
        ~Receiver() {
            if (!state_) {
                return;
            }
            std::deque<T> dropped;
            {
                std::lock_guard lock(state_->mutex);
                state_->receiver_alive = false;
                dropped.swap(state_->queue);
            }
        }

        using Received = std::variant<T, Timeout, Closed>;

        // The oldest value; Timeout when none arrived by `deadline`; Closed when the queue is empty and
        // every sender is gone.
        Received recv_until(std::chrono::steady_clock::time_point deadline) {
            std::unique_lock lock(state_->mutex);
            state_->ready.wait_until(lock, deadline,
                                     [this] { return !state_->queue.empty() || state_->senders == 0; });
            if (!state_->queue.empty()) {
                T value = std::move(state_->queue.front());
                state_->queue.pop_front();
                return Received(std::in_place_index<0>, std::move(value));
            }
            if (state_->senders == 0) {
                return Closed{};
            }
            return Timeout{};
        }

        // Everything queued now, oldest first, without waiting.
        std::vector<T> try_drain() {
            std::vector<T> out;
            std::lock_guard lock(state_->mutex);
            out.reserve(state_->queue.size());
            for (auto& value : state_->queue) {
                out.push_back(std::move(value));
            }
            state_->queue.clear();
            return out;
        }

      private:
        friend class Channel;
        explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}

        std::shared_ptr<State> state_;
    };

    // A connected pair: one sender (copy it for more) and the one receiver.
    static std::pair<Sender, Receiver> make() {
        auto state = std::make_shared<State>();
        return {Sender(state), Receiver(state)};
    }
};

}  // namespace lighting::manager
