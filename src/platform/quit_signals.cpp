#include "platform/quit_signals.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

sigset_t quit_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&set, signal);
    }
    return set;
}

// Writes what fits of `text` to `fd` without waiting, on a description that does not block.
void write_without_waiting(int fd, std::string_view text, bool socket) {
    while (!text.empty()) {
        const ssize_t n = socket ? ::send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                                 : ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Straight to the descriptor (the standard error's stream may be locked by the held thread), and never
// waiting on whoever reads it (a full pipe nobody reads, a paused terminal): the message is dropped then.
// Descriptor 2's own description is shared with other processes (the terminal, the parent's pipe), so it
// is never made non-blocking itself: a socket (journald's) takes a send that does not wait, a pipe or a
// terminal is opened afresh without blocking, and a regular file never waits on a reader. A pipe whose
// reader is gone fails with EPIPE instead of ending the process by SIGPIPE, and a terminal that stops
// background writers (stty tostop) takes the write of a background job instead of stopping it by SIGTTOU.
void write_to_standard_error(std::string_view text) {
    sigset_t refused;
    sigemptyset(&refused);
    sigaddset(&refused, SIGPIPE);
    sigaddset(&refused, SIGTTOU);
    ::pthread_sigmask(SIG_BLOCK, &refused, nullptr);
    struct stat target {};
    if (::fstat(STDERR_FILENO, &target) != 0) {
        return;
    }
    if (S_ISREG(target.st_mode)) {
        write_without_waiting(STDERR_FILENO, text, false);
        return;
    }
    if (S_ISSOCK(target.st_mode)) {
        write_without_waiting(STDERR_FILENO, text, true);
        return;
    }
    // A FIFO without a reader refuses the open (ENXIO); without /proc there is nothing to open.
    const int fresh = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fresh < 0) {
        return;
    }
    write_without_waiting(fresh, text, false);
    ::close(fresh);
}

}  // namespace

QuitSignals::QuitSignals(std::chrono::milliseconds bound) : bound_(bound) {
    const sigset_t set = quit_set();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    thread_ = std::thread([this] { take_signals(); });
}

QuitSignals::~QuitSignals() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        hook_ = nullptr;
    }
    changed_.notify_all();
    // A quit signal aimed at the thread itself wakes its wait, and it sees closing_: the thread has the
    // signal blocked and takes it with sigwait, so it is not ended by it.
    // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread)
    ::pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
}

void QuitSignals::enter(const char* stage) {
    stage_.store(stage);
}

void QuitSignals::exit_begun() {
    {
        const std::lock_guard lock(mutex_);
        begun_ = true;
    }
    changed_.notify_all();
}

void QuitSignals::on_quit(std::function<void()> hook) {
    const std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
    if (hook_ && stop_.stop_requested() && !closing_) {
        hook_();
    }
}

void QuitSignals::take_signals() {
    const sigset_t set = quit_set();
    for (;;) {
        int signal = 0;
        if (::sigwait(&set, &signal) != 0) {
            continue;
        }
        bool watch = false;
        {
            const std::lock_guard lock(mutex_);
            if (closing_) {
                return;
            }
            watch = !begun_ && !stop_.stop_requested();
        }
        // The stop's callbacks run here (a key-store tool is killed, a busy wait ends), outside the lock.
        stop_.request_stop();
        {
            const std::lock_guard lock(mutex_);
            if (closing_) {
                return;
            }
            if (hook_) {
                hook_();
            }
        }
        // Only the first signal starts the watch; the bound runs from it.
        if (watch) {
            watch_exit(signal);
        }
    }
}

void QuitSignals::watch_exit(int signal) {
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, bound_, [this] { return begun_ || closing_; })) {
        return;
    }
    const char* stage = stage_.load();
    lock.unlock();
    std::array<char, 256> text{};
    const int length = std::snprintf(
        text.data(), text.size(),
        "quit signal: the main thread did not begin the exit within %lld ms, held in stage \"%s\"; "
        "ending the process\n",
        static_cast<long long>(bound_.count()), stage);
    if (length > 0) {
        write_to_standard_error(std::string_view(
            text.data(), std::min<std::size_t>(static_cast<std::size_t>(length), text.size() - 1)));
    }
    ::_exit(128 + signal);
}

}  // namespace platform
