#pragma once
// Readiness of many descriptors at once, for a thread that runs its own event loop (the HTTP client's):
// the descriptors to watch come and go, one wait reports only those that became ready, and any thread can
// wake the waiting one. Linux: epoll with an eventfd; macOS: kqueue with a user event.

#include <chrono>
#include <cstddef>
#include <expected>
#include <span>
#include <system_error>

#include "platform/fd.h"

namespace platform {

struct Readiness {
    int fd = -1;
    bool readable = false;
    bool writable = false;
    // An error or hang-up on the descriptor.
    bool failed = false;
};

class Poller {
  public:
    [[nodiscard]] static std::expected<Poller, std::error_code> create();

    // Starts watching `fd`, or changes what it is watched for.
    void watch(int fd, bool readable, bool writable);
    // Stops watching `fd`; one already closed (and so dropped by the system) is fine.
    void forget(int fd);
    // Waits at most `timeout`, or until wake(); fills `ready` and says how many entries it filled. A
    // wake-up is taken here and not reported.
    [[nodiscard]] std::size_t wait(std::span<Readiness> ready, std::chrono::milliseconds timeout);
    // Any thread: the current wait, or else the next one, returns at once.
    void wake() const;

  private:
    Poller(Fd queue, Fd wakeup) : queue_(std::move(queue)), wakeup_(std::move(wakeup)) {}

    Fd queue_;
    Fd wakeup_;  // Linux: the eventfd; macOS: unused (the kqueue's user event wakes it)
};

}  // namespace platform
