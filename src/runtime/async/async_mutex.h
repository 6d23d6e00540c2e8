#pragma once
// A mutex for coroutines around a value: lock() waits (in arrival order) without blocking a thread and may be
// held across awaits; try_lock() never waits, for callers that must not (the main thread at exit).

#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "runtime/async/semaphore.h"

namespace runtime {

template <class T>
class AsyncMutex {
  public:
    // Access to the value while the lock is held; unlocks when it goes.
    class Guard {
      public:
        Guard(Guard&&) noexcept = default;
        Guard& operator=(Guard&&) noexcept = default;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() = default;

        [[nodiscard]] T& operator*() const { return *value_; }
        [[nodiscard]] T* operator->() const { return value_; }

      private:
        friend class AsyncMutex;
        Guard(SemaphorePermit permit, T& value) : permit_(std::move(permit)), value_(&value) {}
        SemaphorePermit permit_;
        T* value_;
    };

    AsyncMutex() = default;
    explicit AsyncMutex(T value) : value_(std::move(value)) {}

    // Waits behind every earlier locker. Throws boost::system::system_error when cancelled.
    [[nodiscard]] boost::asio::awaitable<Guard> lock() {
        auto permit = co_await semaphore_.acquire();
        co_return Guard(std::move(permit), value_);
    }
    // The lock now, or none when it is held or someone waits for it.
    [[nodiscard]] std::optional<Guard> try_lock() {
        auto permit = semaphore_.try_acquire();
        if (!permit) {
            return std::nullopt;
        }
        return Guard(std::move(*permit), value_);
    }

  private:
    Semaphore semaphore_{1};
    T value_{};  // guarded by semaphore_
};

}  // namespace runtime
