#include "platform/process.h"

#include <array>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/blocking.h"
#include "platform/child_exit.h"
#include "platform/fd.h"

extern char** environ;

namespace platform::process {

namespace {

using Clock = std::chrono::steady_clock;

std::error_code last_error() {
    return {errno, std::system_category()};
}

struct Pipe {
    Fd read;
    Fd write;
};

// Both ends close-on-exec, so a child started concurrently by another thread never inherits them.
std::expected<Pipe, std::error_code> make_pipe() {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
        return std::unexpected(last_error());
    }
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

void set_nonblocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

class FileActions {
  public:
    FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~FileActions() {
        if (ok_) {
            ::posix_spawn_file_actions_destroy(&actions_);
        }
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

class SpawnAttributes {
  public:
    // The child starts with no blocked signal and every signal at its default action, whatever this
    // process ignores or blocks (SIGPIPE in particular).
    SpawnAttributes() {
        ok_ = ::posix_spawnattr_init(&attr_) == 0;
        if (!ok_) {
            return;
        }
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attr_, &none);
        ::posix_spawnattr_setsigdefault(&attr_, &all);
        ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() {
        if (ok_) {
            ::posix_spawnattr_destroy(&attr_);
        }
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }
    const posix_spawnattr_t* get() const { return &attr_; }

  private:
    posix_spawnattr_t attr_{};
    bool ok_ = false;
};

// The parent's ends of the pipes of a started child.
struct Started {
    pid_t pid = -1;
    Fd input;
    Fd out;
    Fd err;
};

// Points the child's descriptor `target` at /dev/null, the parent's own stream, or the child end of a new
// pipe whose parent end is returned through `parent_end`.
std::error_code arrange(FileActions& actions, int target, Stream stream, bool child_reads, Fd& parent_end,
                        Fd& child_end) {
    switch (stream) {
        case Stream::inherit:
            return {};
        case Stream::null:
            return {::posix_spawn_file_actions_addopen(actions.get(), target, "/dev/null",
                                                       child_reads ? O_RDONLY : O_WRONLY, 0),
                    std::system_category()};
        case Stream::capture: {
            auto pipe = make_pipe();
            if (!pipe) {
                return pipe.error();
            }
            child_end = std::move(child_reads ? pipe->read : pipe->write);
            parent_end = std::move(child_reads ? pipe->write : pipe->read);
            // dup2 onto 0-2 clears close-on-exec on the copy only.
            return {::posix_spawn_file_actions_adddup2(actions.get(), child_end.get(), target),
                    std::system_category()};
        }
    }
    return std::make_error_code(std::errc::invalid_argument);
}

std::expected<Started, std::error_code> start(const Command& command) {
    if (command.argv.empty() || command.in == Stream::capture) {
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    }
    FileActions actions;
    SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok()) {
        return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    }
    Started started;
    std::array<Fd, 3> child_ends;
    const Stream in = command.input ? Stream::capture : command.in;
    for (auto error : {arrange(actions, 0, in, true, started.input, child_ends[0]),
                       arrange(actions, 1, command.out, false, started.out, child_ends[1]),
                       arrange(actions, 2, command.err, false, started.err, child_ends[2])}) {
        if (error) {
            return std::unexpected(error);
        }
    }
    if (int error = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3); error != 0) {
        return std::unexpected(std::error_code(error, std::system_category()));
    }

    std::vector<char*> argv;
    argv.reserve(command.argv.size() + 1);
    for (const auto& arg : command.argv) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // glibc reports a failed exec (ENOENT for a missing program) as posix_spawnp's own result.
    if (int error =
            ::posix_spawnp(&started.pid, argv[0], actions.get(), attributes.get(), argv.data(), environ);
        error != 0) {
        return std::unexpected(std::error_code(error, std::system_category()));
    }
    for (Fd* fd : {&started.input, &started.out, &started.err}) {
        if (fd->open()) {
            set_nonblocking(fd->get());
        }
    }
    return started;
}

std::expected<int, std::error_code> wait_blocking(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::unexpected(last_error());
        }
    }
    return status;
}

// Writing into a pipe whose reader has gone raises SIGPIPE, which would end this process. While the guard
// lives, SIGPIPE is blocked in this thread; a SIGPIPE raised meanwhile is taken off the pending set before
// the old mask returns, unless one was pending already (then it was not ours).
class SigpipeBlock {
  public:
    SigpipeBlock() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeBlock() {
        if (!was_pending_) {
            const timespec zero{};
            while (::sigtimedwait(&pipe_, nullptr, &zero) == SIGPIPE) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

  private:
    sigset_t pipe_{};
    sigset_t old_{};
    bool was_pending_ = false;
};

void drain(Fd& fd, std::string& into) {
    std::array<char, 65536> buffer{};
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n > 0) {
            into.append(buffer.data(), static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            fd.reset();
        }
        return;
    }
}

void feed(Fd& fd, std::string_view& rest) {
    while (!rest.empty()) {
        ssize_t n = ::write(fd.get(), rest.data(), rest.size());
        if (n > 0) {
            rest.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        rest = {};  // EPIPE or worse: the child will not read the rest.
    }
    fd.reset();
}

void fill_status(Finished& finished, int status) {
    if (WIFEXITED(status)) {
        finished.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        finished.signal = WTERMSIG(status);
    }
}

// Milliseconds poll may wait: until the deadline, or without bound (-1).
int poll_timeout(std::optional<Clock::time_point> deadline, int cap) {
    if (!deadline) {
        return cap;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    left = std::max<decltype(left)>(left, 0);
    return cap < 0 ? static_cast<int>(std::min<decltype(left)>(left, 1 << 30))
                   : static_cast<int>(std::min<decltype(left)>(left, cap));
}

// The child's pipes are closed, so it cannot block on them; the caller asked to wait for its end.
std::unexpected<std::error_code> wait_then_fail(Started& child, std::error_code error) {
    child.input.reset();
    child.out.reset();
    child.err.reset();
    (void)wait_blocking(child.pid);
    return std::unexpected(error);
}

// The caller no longer waits: a child still running goes to the reaper when there is one (as at the
// deadline), else it is killed and waited for, so nothing is left running or unreaped.
std::unexpected<std::error_code> stopped(Started& child, bool ended, ChildAdopter* reaper) {
    const auto cancelled = std::make_error_code(std::errc::operation_canceled);
    if (ended) {
        return std::unexpected(cancelled);  // waited for already; something else holds its pipes
    }
    if (reaper != nullptr) {
        reaper->adopt(child.pid);
        return std::unexpected(cancelled);
    }
    ::kill(child.pid, SIGKILL);
    return wait_then_fail(child, cancelled);
}

// One poll loop moves the input in and both outputs out, so a child that fills one pipe while we wait on
// another never blocks either side. It ends when the pipes are closed and the child has ended, at the
// deadline, when the child goes to the reaper, or at a stop, which `wake` turns readable. Without a
// deadline there is no reaper and the child is always waited for.
std::expected<Finished, std::error_code> communicate(Started& child, std::string_view input,
                                                     std::optional<Clock::time_point> deadline,
                                                     ChildAdopter* reaper, const std::stop_token& stop,
                                                     const Fd& wake) {
    Finished finished;
    finished.pid = child.pid;
    // Without one (an old kernel), the wait falls back to short WNOHANG checks.
    Fd pidfd = std::move(platform::child_exit_descriptor(child.pid)).value_or(Fd());
    std::optional<int> status;
    for (;;) {
        if (child.input.open() && input.empty()) {
            child.input.reset();
        }
        const bool pipes_open = child.input.open() || child.out.open() || child.err.open();
        if (!pipes_open && !status && !pidfd.open()) {
            // Without a pidfd, check the child now and then until the deadline.
            int raw = 0;
            pid_t r = ::waitpid(child.pid, &raw, deadline ? WNOHANG : 0);
            if (r == child.pid) {
                status = raw;
            } else if (r < 0 && errno != EINTR) {
                return std::unexpected(last_error());
            }
        }
        if (!pipes_open && status) {
            fill_status(finished, *status);
            return finished;
        }
        if (stop.stop_requested()) {
            return stopped(child, status.has_value(), reaper);
        }
        if (deadline && Clock::now() >= *deadline) {
            finished.timed_out = true;
            reaper->adopt(child.pid);
            return finished;
        }

        std::array<pollfd, 5> fds{};
        nfds_t count = 0;
        auto add = [&](const Fd& fd, short events) {
            if (fd.open()) {
                fds[count++] = pollfd{fd.get(), events, 0};
            }
        };
        add(child.input, POLLOUT);
        add(child.out, POLLIN);
        add(child.err, POLLIN);
        add(wake, POLLIN);
        if (!status) {
            add(pidfd, POLLIN);
        }
        const int cap = (!pipes_open && !pidfd.open()) ? 10 : -1;
        if (count == 0) {
            ::poll(nullptr, 0, poll_timeout(deadline, cap));
            continue;
        }
        if (::poll(fds.data(), count, poll_timeout(deadline, cap)) < 0) {
            if (errno == EINTR) {
                continue;
            }
            const auto error = last_error();
            if (status) {
                return std::unexpected(error);
            }
            if (reaper != nullptr) {
                reaper->adopt(child.pid);
                return std::unexpected(error);
            }
            return wait_then_fail(child, error);
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == child.input.get()) {
                feed(child.input, input);
            } else if (fds[i].fd == child.out.get()) {
                drain(child.out, finished.out);
            } else if (fds[i].fd == child.err.get()) {
                drain(child.err, finished.err);
            } else if (fds[i].fd == pidfd.get()) {
                auto waited = wait_blocking(child.pid);
                if (!waited) {
                    return std::unexpected(waited.error());
                }
                status = *waited;
                pidfd.reset();
            }
        }
    }
}

std::expected<Finished, std::error_code> start_and_communicate(const Command& command,
                                                               std::optional<Clock::time_point> deadline,
                                                               ChildAdopter* reaper,
                                                               const std::stop_token& stop) {
    blocking::check(command.argv.empty() ? "child process wait"
                                         : "child process wait (" + command.argv[0] + ")");
    // The stop's wake-up is there before the child, so a stop can always reach the wait.
    Pipe wake;
    if (stop.stop_possible()) {
        auto made = make_pipe();
        if (!made) {
            return std::unexpected(made.error());
        }
        wake = std::move(*made);
    }
    // One byte into the empty pipe: it never blocks, and the poll sees it whichever thread stops. The
    // callback runs once, on the stopping thread; a write that fails has nobody to tell.
    const std::stop_callback on_stop(stop, [fd = wake.write.get()] {
        const char byte = 1;
        while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
        }
    });
    if (stop.stop_requested()) {
        return std::unexpected(std::make_error_code(std::errc::operation_canceled));
    }
    // Blocked before the child exists, so the whole exchange with it is covered.
    std::optional<SigpipeBlock> sigpipe;
    if (command.input) {
        sigpipe.emplace();
    }
    auto started = start(command);
    if (!started) {
        return std::unexpected(started.error());
    }
    const std::string_view input = command.input ? std::string_view(*command.input) : std::string_view();
    return communicate(*started, input, deadline, reaper, stop, wake.read);
}

}  // namespace

std::expected<Finished, std::error_code> run(const Command& command, const std::stop_token& stop) {
    return start_and_communicate(command, std::nullopt, nullptr, stop);
}

std::expected<Finished, std::error_code> run(const Command& command, std::chrono::milliseconds limit,
                                             ChildAdopter& reaper, const std::stop_token& stop) {
    return start_and_communicate(command, Clock::now() + limit, &reaper, stop);
}

std::expected<pid_t, std::error_code> spawn_detached(const Command& command, ChildAdopter& reaper) {
    if (command.input || command.out == Stream::capture || command.err == Stream::capture) {
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    }
    auto started = start(command);
    if (!started) {
        return std::unexpected(started.error());
    }
    reaper.adopt(started->pid);
    return started->pid;
}

}  // namespace platform::process
