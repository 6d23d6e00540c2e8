#pragma once
// A mutex that remembers an abnormal exit. C++ mutexes do not poison: when an exception unwinds through a
// scope that holds the lock, the state behind it may be half-updated, yet the next user would take the lock
// as if nothing happened. The guard notices the unwinding (more uncaught exceptions at its end than at its
// start) and marks the mutex poisoned for good; every later guard then reports it.

#include <atomic>
#include <exception>
#include <mutex>

namespace runtime {

class PoisonableMutex {
  public:
    class Guard;

    PoisonableMutex() = default;
    PoisonableMutex(const PoisonableMutex&) = delete;
    PoisonableMutex& operator=(const PoisonableMutex&) = delete;

    [[nodiscard]] bool poisoned() const { return poisoned_.load(std::memory_order_acquire); }

  private:
    std::mutex mutex_;
    std::atomic<bool> poisoned_{false};
};

// Holds the lock for its scope, also when the mutex is poisoned: the caller checks poisoned() and leaves
// without touching the guarded state.
class PoisonableMutex::Guard {
  public:
    explicit Guard(PoisonableMutex& owner)
        : owner_(owner), lock_(owner.mutex_), exceptions_at_start_(std::uncaught_exceptions()) {}

    ~Guard() {
        if (std::uncaught_exceptions() > exceptions_at_start_) {
            owner_.poisoned_.store(true, std::memory_order_release);
        }
    }

    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    [[nodiscard]] bool poisoned() const { return owner_.poisoned(); }

  private:
    PoisonableMutex& owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_start_;
};

}  // namespace runtime
