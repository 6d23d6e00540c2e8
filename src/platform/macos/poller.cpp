#include "platform/poller.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <sys/event.h>
#include <sys/time.h>

namespace platform {

namespace {

// Events taken from the kqueue per wait; more ready descriptors are reported by the next wait.
constexpr std::size_t kEventsPerWait = 64;
// The identifier of the user event that wake() triggers.
constexpr uintptr_t kWakeEvent = 0;

void change(int queue, int fd, short filter, bool on) {
    struct kevent event {};
    EV_SET(&event, static_cast<uintptr_t>(fd), filter, on ? EV_ADD : EV_DELETE, 0, 0, nullptr);
    // Deleting a filter that was never added (ENOENT) is the normal case of "not watched for this".
    ::kevent(queue, &event, 1, nullptr, 0, nullptr);
}

}  // namespace

std::expected<Poller, std::error_code> Poller::create() {
    Fd queue(::kqueue());
    if (!queue.open()) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    struct kevent event {};
    EV_SET(&event, kWakeEvent, EVFILT_USER, EV_ADD | EV_CLEAR, 0, 0, nullptr);
    if (::kevent(queue.get(), &event, 1, nullptr, 0, nullptr) != 0) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    return Poller(std::move(queue), Fd());
}

void Poller::watch(int fd, bool readable, bool writable) {
    change(queue_.get(), fd, EVFILT_READ, readable);
    change(queue_.get(), fd, EVFILT_WRITE, writable);
}

void Poller::forget(int fd) {
    change(queue_.get(), fd, EVFILT_READ, false);
    change(queue_.get(), fd, EVFILT_WRITE, false);
}

std::size_t Poller::wait(std::span<Readiness> ready, std::chrono::milliseconds timeout) {
    std::array<struct kevent, kEventsPerWait> events{};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec limit{static_cast<time_t>(seconds.count()),
                         static_cast<long>(std::chrono::nanoseconds(timeout - seconds).count())};
    const int capacity = static_cast<int>(std::min(events.size(), ready.size()));
    const int count = ::kevent(queue_.get(), nullptr, 0, events.data(), capacity, &limit);
    std::size_t filled = 0;
    for (int i = 0; i < count; ++i) {
        const struct kevent& event = events[static_cast<std::size_t>(i)];
        if (event.filter == EVFILT_USER) {
            continue;
        }
        // Read and write readiness of one descriptor arrive as two events, so as two entries.
        ready[filled++] = Readiness{static_cast<int>(event.ident), event.filter == EVFILT_READ,
                                    event.filter == EVFILT_WRITE, (event.flags & (EV_EOF | EV_ERROR)) != 0};
    }
    return filled;
}

void Poller::wake() const {
    struct kevent event {};
    EV_SET(&event, kWakeEvent, EVFILT_USER, 0, NOTE_TRIGGER, 0, nullptr);
    ::kevent(queue_.get(), &event, 1, nullptr, 0, nullptr);
}

}  // namespace platform
