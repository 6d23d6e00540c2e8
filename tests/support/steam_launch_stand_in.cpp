#include "support/steam_launch_stand_in.h"

#include <string>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

SteamLaunchStandIn::SteamLaunchStandIn(std::uint32_t app_id, std::optional<uid_t> owner) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        return;
    }
    platform::Fd read_end(pipe_fds[0]);
    platform::Fd write_end(pipe_fds[1]);
    // Built before the fork: the child only calls what is safe after forking a threaded process.
    const std::string app_word = "AppId=" + std::to_string(app_id);
    const char* argv[] = {"sh", "-c", "read line || :", "SteamLaunch", app_word.c_str(), "--", nullptr};
    const pid_t child = ::fork();
    if (child < 0) {
        return;
    }
    if (child == 0) {
        ::dup2(read_end.get(), 0);
        ::close(write_end.get());  // else the stand-in would hold its own input open
        if (owner && (::setgid(*owner) != 0 || ::setuid(*owner) != 0)) {
            ::_exit(127);
        }
        ::execv("/bin/sh", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    pid_ = child;
    input_ = std::move(write_end);
}

SteamLaunchStandIn::~SteamLaunchStandIn() {
    end();
}

std::optional<int> SteamLaunchStandIn::end() {
    if (pid_ <= 0) {
        return std::nullopt;
    }
    input_.reset();
    int status = 0;
    const pid_t reaped = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (reaped < 0) {
        return std::nullopt;
    }
    return status;
}

}  // namespace test_support
