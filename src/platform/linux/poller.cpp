/*
 * Waits for readiness on a set of descriptors through epoll, with an eventfd in the same set so
 * that wake() can end a wait early. Registrations are level-triggered: a descriptor that stays
 * ready is reported again by later waits. The poller holds only the numbers of watched descriptors
 * and does not close them.
 */
#include "platform/poller.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

namespace {

// Events taken from epoll per wait; more ready descriptors are reported by the next wait.
constexpr std::size_t kEventsPerWait = 64;

}  // namespace

std::expected<Poller, std::error_code> Poller::create() {
    Fd queue(::epoll_create1(EPOLL_CLOEXEC));
    Fd wakeup(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!queue.open() || !wakeup.open()) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wakeup.get();
    if (::epoll_ctl(queue.get(), EPOLL_CTL_ADD, wakeup.get(), &event) != 0) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    return Poller(std::move(queue), std::move(wakeup));
}

// Sets the whole interest, replacing an earlier one. Changing comes first and adding follows only
// on ENOENT, so one call serves new and known descriptors. With both flags false the descriptor
// stays in the set, and epoll still reports errors and hang-ups.
void Poller::watch(int fd, bool readable, bool writable) {
    epoll_event event{};
    event.events = (readable ? EPOLLIN : 0U) | (writable ? EPOLLOUT : 0U);
    event.data.fd = fd;
    if (::epoll_ctl(queue_.get(), EPOLL_CTL_MOD, fd, &event) != 0 && errno == ENOENT) {
        ::epoll_ctl(queue_.get(), EPOLL_CTL_ADD, fd, &event);
    }
}

void Poller::forget(int fd) {
    // A closed descriptor has left the set by itself; nothing to undo either way.
    ::epoll_ctl(queue_.get(), EPOLL_CTL_DEL, fd, nullptr);
}

// Returns how many entries at the front of `ready` were filled. Zero can mean a timeout, a wake-up
// or a failed or interrupted wait, which gives -1 and skips the loop. A negative timeout waits
// without limit.
std::size_t Poller::wait(std::span<Readiness> ready, std::chrono::milliseconds timeout) {
    std::array<epoll_event, kEventsPerWait> events{};
    // Bounded by the caller's span too, so `filled` cannot run past its end.
    const int capacity = static_cast<int>(std::min(events.size(), ready.size()));
    const int count = ::epoll_wait(queue_.get(), events.data(), capacity, static_cast<int>(timeout.count()));
    std::size_t filled = 0;
    for (int i = 0; i < count; ++i) {
        const epoll_event& event = events[static_cast<std::size_t>(i)];
        if (event.data.fd == wakeup_.get()) {
            std::uint64_t pending = 0;
            // One read resets the counter, so several wake() calls before it end as one wake-up;
            // without it the eventfd would stay readable and end every later wait at once.
            [[maybe_unused]] const auto drained = ::read(wakeup_.get(), &pending, sizeof pending);
            continue;
        }
        ready[filled++] =
            Readiness{event.data.fd, (event.events & EPOLLIN) != 0, (event.events & EPOLLOUT) != 0,
                      (event.events & (EPOLLERR | EPOLLHUP)) != 0};
    }
    return filled;
}

void Poller::wake() const {
    const std::uint64_t one = 1;
    // A full counter already means a pending wake-up, so a failed write loses nothing.
    [[maybe_unused]] const auto written = ::write(wakeup_.get(), &one, sizeof one);
}

}  // namespace platform
