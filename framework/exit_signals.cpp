/*
 * Carries signals from the handler to the event loop through a non-blocking socket pair, whose
 * notifier calls on_signal with each number read. The global pair also marks that an instance is
 * active.
 */
#include "framework/exit_signals.h"

#include <QSocketNotifier>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace framework {
namespace {

// [0] read by the loop, [1] written by the handler. Signal handlers can reach only globals.
int g_pipe[2] = {-1, -1};

extern "C" void on_exit_signal(int signal) {
    // write may change errno, which the interrupted code may be about to read.
    const int saved_errno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
    errno = saved_errno;
}

void set_handler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

ExitSignals::ExitSignals(std::function<void(int)> on_signal) : on_signal_(std::move(on_signal)) {
    // When the pair is taken or cannot be made, notifier_ stays null, and the destructor then
    // leaves the other instance's handlers and descriptors alone.
    if (g_pipe[0] != -1 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        return;
    }
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // Several signals can be waiting; the loop ends when read fails on the emptied
        // non-blocking socket.
        while (::read(g_pipe[0], &byte, 1) == 1) {
            if (on_signal_) {
                on_signal_(byte);
            }
        }
    });
    set_handler(SIGTERM, on_exit_signal);
    set_handler(SIGINT, on_exit_signal);
}

ExitSignals::~ExitSignals() {
    if (notifier_ == nullptr) {
        return;
    }
    // The handlers go first, so that no later signal writes to a closed or reused descriptor.
    set_handler(SIGTERM, SIG_DFL);
    set_handler(SIGINT, SIG_DFL);
    delete notifier_;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

}  // namespace framework
