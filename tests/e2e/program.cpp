#include "program.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace e2e {

Program::Program(std::vector<std::string> argv, std::filesystem::path log) : log_(std::move(log)) {
    std::vector<char*> args;
    for (auto& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        [[maybe_unused]] const auto ended = wait(std::chrono::seconds(30));
    }
}

bool Program::running() {
    return started() && !wait(std::chrono::milliseconds(0)).has_value();
}

std::optional<int> Program::wait(std::chrono::milliseconds limit) {
    if (status_ || !started()) {
        return status_;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The child's pidfd turns readable when it ends, so the end is seen when it happens, not at the next
    // step of a poll; without pidfds (an old kernel) the wait falls back to short steps.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    while (true) {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            break;
        }
        if (pidfd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Rounded up, so a wait never ends just short of the deadline and spins.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd child{.fd = pidfd, .events = POLLIN, .revents = 0};
        ::poll(&child, 1, static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max())));
    }
    if (pidfd >= 0) {
        ::close(pidfd);
    }
    return status_;
}

void Program::signal(int number) const {
    if (started() && !status_) {
        ::kill(pid_, number);
    }
}

Program::Quit Program::quit(int number, std::chrono::milliseconds limit) {
    const auto asked = std::chrono::steady_clock::now();
    signal(number);
    // A braced list runs in order: the time is taken once the wait is over.
    return Quit{.status = wait(limit),
                .took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - asked)};
}

std::string Program::log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace e2e
