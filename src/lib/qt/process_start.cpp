#include "lib/qt/process_start.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/descriptors.h"
#include "platform/executable_path.h"

namespace lib::qt {

void prepare_process() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open() takes the lowest free descriptor, which is this one.
            const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened != fd && opened >= 0) {
                ::close(opened);
            }
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

std::filesystem::path own_executable() {
    if (const char* appimage = std::getenv("APPIMAGE"); appimage != nullptr && *appimage == '/') {
        return appimage;
    }
    auto path = platform::executable_path();
    return path ? *path : std::filesystem::path();
}

void exec_self(const std::filesystem::path& executable, const std::vector<std::string>& args) {
    if (executable.empty() || args.empty()) {
        return;
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // Nothing of this run may reach the next one: a listening socket kept open (the web engine's) would hold
    // its port, and the new run opens its own.
    platform::close_on_exec_from(3);
    // The ignored SIGPIPE and the blocked quit signals would be inherited; the new program sets up its own
    // handling. A quit signal from here on ends the process as it would end the new one.
    struct sigaction restore {};
    restore.sa_handler = SIG_DFL;
    sigemptyset(&restore.sa_mask);
    ::sigaction(SIGPIPE, &restore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    ::execv(executable.c_str(), argv.data());
}

void end_leaving_running(int code, const runtime::LeftRunning& left) {
    const auto print = [](const std::vector<std::string_view>& names) {
        for (const auto name : names) {
            std::fprintf(stderr, " %.*s", static_cast<int>(name.size()), name.data());
        }
    };
    std::fputs("quitting while still running:", stderr);
    print(left.late);
    if (!left.asked_after_bound.empty()) {
        std::fputs(" (asked to stop after the exit's bound, not waited for:", stderr);
        print(left.asked_after_bound);
        std::fputs(")", stderr);
    }
    std::fputs("\n", stderr);
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace lib::qt
