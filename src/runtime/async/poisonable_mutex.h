#pragma once
// A mutex that remembers an abnormal exit. C++ mutexes do not poison: when an exception unwinds through a
// scope that holds the lock, the state behind it may be half-updated, yet the next user would take the lock
// as if nothing happened. The guard notices the unwinding (more uncaught exceptions at its end than at its
// start) and marks the mutex poisoned for good; every later guard then reports it.
//
// Callers get the lock in the order they asked for it. std::mutex lets a thread that releases the lock and
// takes it again at once jump ahead of the threads already waiting, so a run of short holds (the library
// reads of one report) kept a waiter (a settings read on the main thread) out for as long as the run lasted.

#include <atomic>
#include <condition_variable>
#include <cstdint>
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
    void lock() {
        std::unique_lock lock(queue_mutex_);
        const std::uint64_t ticket = next_ticket_++;
        turn_.wait(lock, [&] { return serving_ == ticket; });
    }
    void unlock() {
        {
            const std::lock_guard lock(queue_mutex_);
            ++serving_;
        }
        turn_.notify_all();
    }

    std::mutex queue_mutex_;  // guards next_ticket_ and serving_, never held while the lock is
    std::condition_variable turn_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t serving_ = 0;  // the ticket that holds the lock, or may take it now
    std::atomic<bool> poisoned_{false};
};

// Holds the lock for its scope, also when the mutex is poisoned: the caller checks poisoned() and leaves
// without touching the guarded state.
class PoisonableMutex::Guard {
  public:
    explicit Guard(PoisonableMutex& owner) : owner_(owner), exceptions_at_start_(std::uncaught_exceptions()) {
        owner_.lock();
    }

    ~Guard() {
        if (std::uncaught_exceptions() > exceptions_at_start_) {
            owner_.poisoned_.store(true, std::memory_order_release);
        }
        owner_.unlock();
    }

    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    [[nodiscard]] bool poisoned() const { return owner_.poisoned(); }

  private:
    PoisonableMutex& owner_;
    int exceptions_at_start_;
};

}  // namespace runtime
