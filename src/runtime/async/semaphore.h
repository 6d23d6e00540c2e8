#pragma once
// A counting semaphore for coroutines that serves waiters strictly in arrival order, and can be tried
// without waiting. A try never overtakes a waiter: while anyone waits, a try fails even if a permit is about
// to come back. A permit is a move-only value that returns itself when it goes.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "runtime/async/doorbell.h"

namespace runtime {

namespace asio = boost::asio;

class Semaphore;

class SemaphorePermit {
  public:
    SemaphorePermit() = default;
    SemaphorePermit(SemaphorePermit&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    SemaphorePermit& operator=(SemaphorePermit&& other) noexcept {
        if (this != &other) {
            release();
            owner_ = std::exchange(other.owner_, nullptr);
        }
        return *this;
    }
    SemaphorePermit(const SemaphorePermit&) = delete;
    SemaphorePermit& operator=(const SemaphorePermit&) = delete;
    ~SemaphorePermit() { release(); }

    [[nodiscard]] bool held() const { return owner_ != nullptr; }
    // Gives the permit back now (to the first waiter, if any).
    inline void release() noexcept;

  private:
    friend class Semaphore;
    explicit SemaphorePermit(Semaphore* owner) : owner_(owner) {}
    Semaphore* owner_ = nullptr;
};

class Semaphore {
  public:
    explicit Semaphore(std::size_t permits) : permits_(permits) {}
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // A permit now when one is free and nobody waits ahead; otherwise none.
    [[nodiscard]] std::optional<SemaphorePermit> try_acquire() {
        std::lock_guard lock(mutex_);
        if (!waiters_.empty() || permits_ == 0) {
            return std::nullopt;
        }
        --permits_;
        return SemaphorePermit(this);
    }

    // Waits for a permit behind every earlier waiter. Throws boost::system::system_error when cancelled; a
    // permit granted at that moment is passed on, never lost.
    asio::awaitable<SemaphorePermit> acquire() {
        // The doorbell stays in this frame; the queue holds only its ringer.
        detail::Doorbell bell(co_await asio::this_coro::executor);
        auto waiter = std::make_shared<Waiter>(bell.ringer());
        {
            std::lock_guard lock(mutex_);
            if (waiters_.empty() && permits_ > 0) {
                --permits_;
                co_return SemaphorePermit(this);
            }
            waiters_.push_back(waiter);
        }
        // Leaves the queue (or hands on a permit granted meanwhile) when the wait ends any other way.
        struct Abandon {
            Semaphore& self;
            std::shared_ptr<Waiter> waiter;
            bool done = false;
            ~Abandon() {
                if (!done) {
                    self.abandon(waiter);
                }
            }
        } abandon{*this, waiter};
        for (;;) {
            if (!co_await bell.wait()) {
                throw boost::system::system_error(asio::error::operation_aborted);
            }
            std::lock_guard lock(mutex_);
            if (waiter->granted) {
                abandon.done = true;
                co_return SemaphorePermit(this);
            }
        }
    }

    // Free permits now (for tests and status).
    [[nodiscard]] std::size_t available() const {
        std::lock_guard lock(mutex_);
        return permits_;
    }

  private:
    friend class SemaphorePermit;
    struct Waiter {
        explicit Waiter(detail::Doorbell::Ringer ringer) : bell(std::move(ringer)) {}
        detail::Doorbell::Ringer bell;
        bool granted = false;  // guarded by the semaphore's mutex
    };

    // A returned permit goes straight to the first waiter, so nobody can slip in between.
    void give_back() noexcept {
        std::shared_ptr<Waiter> next;
        {
            std::lock_guard lock(mutex_);
            if (waiters_.empty()) {
                ++permits_;
                return;
            }
            next = std::move(waiters_.front());
            waiters_.pop_front();
            next->granted = true;
        }
        next->bell.ring();
    }

    void abandon(const std::shared_ptr<Waiter>& waiter) noexcept {
        bool pass_on = false;
        {
            std::lock_guard lock(mutex_);
            if (waiter->granted) {
                pass_on = true;
            } else {
                std::erase(waiters_, waiter);
            }
        }
        if (pass_on) {
            give_back();
        }
    }

    mutable std::mutex mutex_;  // guards permits_, waiters_ and each waiter's `granted`
    std::size_t permits_;
    std::deque<std::shared_ptr<Waiter>> waiters_;
};

inline void SemaphorePermit::release() noexcept {
    if (auto* owner = std::exchange(owner_, nullptr)) {
        owner->give_back();
    }
}

}  // namespace runtime
