// The quit signals: a thread of their own takes SIGTERM, SIGINT and SIGHUP, requests the start-up's stop and
// asks for the exit; the process ends there only when the main thread has not begun the exit within the
// bound, with the stage it was held in on the standard error. Each case runs in a child process of its own,
// since a quit signal goes to the whole process.
#include "platform/quit_signals.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kBound = 200ms;

// Waits for the stop that the first quit signal requests; false when it never comes.
bool stop_arrives(const platform::QuitSignals& quit) {
    std::promise<void> stopped;
    auto arrived = stopped.get_future();
    const std::stop_callback on_stop(quit.stop_token(), [&stopped] { stopped.set_value(); });
    return arrived.wait_for(10s) == std::future_status::ready;
}

class QuitSignalsDeathTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(QuitSignalsDeathTest, AMainThreadHeldPastTheBoundEndsTheProcessNamingItsStage) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const auto held = [signal] {
            platform::QuitSignals quit(kBound);
            quit.enter("held on purpose");
            int asked = 0;
            quit.on_quit([&asked] { ++asked; });
            ::kill(::getpid(), signal);
            // Held far past the bound: only the signal thread can end the process now.
            std::this_thread::sleep_for(20s);
            std::_Exit(asked == 0 ? 2 : 3);
        };
        EXPECT_EXIT(held(), testing::ExitedWithCode(128 + signal),
                    "did not begin the exit within 200 ms, held in stage \"held on purpose\"")
            << signal;
    }
}

TEST_F(QuitSignalsDeathTest, AnExitBegunInTimeKeepsTheProcess) {
    const auto in_time = [] {
        {
            platform::QuitSignals quit(kBound);
            std::promise<void> asked;
            auto hook_ran = asked.get_future();
            quit.on_quit([&asked, once = true]() mutable {
                if (std::exchange(once, false)) {
                    asked.set_value();
                }
            });
            ::kill(::getpid(), SIGTERM);
            if (hook_ran.wait_for(10s) != std::future_status::ready) {
                std::_Exit(2);
            }
            if (!quit.quit_requested()) {
                std::_Exit(3);
            }
            quit.exit_begun();
            // Past the bound, and a second signal during the exit: neither ends the process.
            ::kill(::getpid(), SIGTERM);
            std::this_thread::sleep_for(kBound * 3);
        }
        std::_Exit(0);
    };
    EXPECT_EXIT(in_time(), testing::ExitedWithCode(0), "");
}

TEST_F(QuitSignalsDeathTest, AHookSetAfterTheSignalRunsAtOnce) {
    const auto late_hook = [] {
        bool ran = false;
        {
            platform::QuitSignals quit(10s);
            ::kill(::getpid(), SIGINT);
            if (!stop_arrives(quit)) {
                std::_Exit(2);
            }
            quit.on_quit([&ran] { ran = true; });
            quit.exit_begun();
        }
        std::_Exit(ran ? 0 : 3);
    };
    EXPECT_EXIT(late_hook(), testing::ExitedWithCode(0), "");
}

// What the standard error of a process held past the bound is: a pipe or a socket (journald gives one),
// with room, full with nobody reading it (a stalled log reader, a paused terminal), a pipe whose reader is
// gone, or the controlling terminal of a job in the background with `stty tostop` (which stops a background
// writer by SIGTTOU). The forced end waits on none of them.
enum class Kind { pipe, socket, terminal };

struct StandardError {
    const char* name;
    Kind kind;
    bool full;
    bool reader_gone;
};

constexpr std::array kStandardErrors{
    StandardError{"a pipe with room", Kind::pipe, false, false},
    StandardError{"a full pipe nobody reads", Kind::pipe, true, false},
    StandardError{"a pipe whose reader is gone", Kind::pipe, false, true},
    StandardError{"a socket with room", Kind::socket, false, false},
    StandardError{"a full socket nobody reads", Kind::socket, true, false},
    StandardError{"a background job's terminal with tostop", Kind::terminal, false, false},
};

// Fills the connection that `writer` writes into until it takes no more, then makes the shared
// description blocking again, as a terminal's or a parent's pipe is.
void fill(int writer) {
    const int flags = ::fcntl(writer, F_GETFL);
    ::fcntl(writer, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (::write(writer, block.data(), block.size()) > 0) {
    }
    ::fcntl(writer, F_SETFL, flags & ~O_NONBLOCK);
}

// The wait status of `pid` once it ended within `limit`; else it is killed and reaped, and none.
std::optional<int> ended_within(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms);
    }
    return status;
}

// What is waiting to be read on `reader`, without waiting for more.
std::string waiting(int reader) {
    ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) | O_NONBLOCK);
    std::string out;
    std::array<char, 4096> buffer{};
    for (ssize_t n = 0; (n = ::read(reader, buffer.data(), buffer.size())) > 0;) {
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return out;
}

// How a job in the background ends (the exit code of its session leader) when it was not its own exit.
constexpr int kStoppedBySigttou = 3;
constexpr int kNoTerminal = 4;
constexpr int kOtherEnd = 5;

// The process under test: held past the bound, with `standard_error` as its standard error.
[[noreturn]] void held_past_the_bound(int standard_error) {
    ::dup2(standard_error, STDERR_FILENO);
    platform::QuitSignals quit(kBound);
    quit.enter("held on purpose");
    ::kill(::getpid(), SIGTERM);
    std::this_thread::sleep_for(20s);
    std::_Exit(2);
}

// Leads a session whose controlling terminal is the pseudo-terminal `terminal`, with TOSTOP set, and runs the
// process under test in a background group of it. Ends with that process's exit code; a stop is seen (the
// leader stays to wait for it), ended, and told by its own code.
[[noreturn]] void held_in_background_job(const char* terminal) {
    const int slave = ::setsid() < 0 ? -1 : ::open(terminal, O_RDWR);
    termios settings{};
    if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0 || ::tcgetattr(slave, &settings) != 0) {
        std::_Exit(kNoTerminal);
    }
    settings.c_lflag |= TOSTOP;
    if (::tcsetattr(slave, TCSANOW, &settings) != 0) {
        std::_Exit(kNoTerminal);
    }
    const pid_t job = ::fork();
    if (job == 0) {
        ::setpgid(0, 0);  // out of the foreground group, which stays the leader's
        held_past_the_bound(slave);
    }
    int status = 0;
    while (job > 0 && ::waitpid(job, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    if (job > 0 && WIFSTOPPED(status)) {
        ::kill(job, SIGKILL);
        ::waitpid(job, nullptr, 0);
        std::_Exit(WSTOPSIG(status) == SIGTTOU ? kStoppedBySigttou : kOtherEnd);
    }
    std::_Exit(job > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : kOtherEnd);
}

// The ends of a standard error of `row`'s kind: the test reads `reader`, the process under test writes
// `writer`. For a terminal, `reader` is the master, `writer` a descriptor of the slave that keeps it open
// until the test has read, and `terminal` the slave's path.
struct Ends {
    int reader = -1;
    int writer = -1;
    std::array<char, 128> terminal{};
};

std::optional<Ends> open_ends(const StandardError& row) {
    Ends ends;
    std::array<int, 2> pair{};
    switch (row.kind) {
        case Kind::pipe:
            if (::pipe2(pair.data(), O_CLOEXEC) != 0) {
                return std::nullopt;
            }
            break;
        case Kind::socket:
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair.data()) != 0) {
                return std::nullopt;
            }
            break;
        case Kind::terminal:
            pair[0] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (pair[0] < 0 || ::grantpt(pair[0]) != 0 || ::unlockpt(pair[0]) != 0 ||
                ::ptsname_r(pair[0], ends.terminal.data(), ends.terminal.size()) != 0) {
                return std::nullopt;
            }
            pair[1] = ::open(ends.terminal.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (pair[1] < 0) {
                return std::nullopt;
            }
            break;
    }
    ends.reader = pair[0];
    ends.writer = pair[1];
    return ends;
}

// How the process under test ended, for a failure's message.
std::string told(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == kStoppedBySigttou) {
        return "stopped by SIGTTOU";
    }
    return "wait status " + std::to_string(status);
}

// A child process of its own: a standard error that held the forced end would hold the child for good,
// where a death test would wait for it without a bound.
TEST(QuitSignalsForcedEnd, WaitsOnNoStandardError) {
    for (const StandardError& row : kStandardErrors) {
        const auto ends = open_ends(row);
        ASSERT_TRUE(ends) << row.name << ": " << std::strerror(errno);
        const int reader = ends->reader;
        const int writer = ends->writer;
        if (row.full) {
            fill(writer);
        }
        if (row.reader_gone) {
            ::close(reader);
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << row.name;
        if (child == 0) {
            if (row.kind == Kind::terminal) {
                held_in_background_job(ends->terminal.data());
            }
            held_past_the_bound(writer);
        }
        const auto status = ended_within(child, 10s);
        const bool readable = !row.full && !row.reader_gone;
        const std::string message = readable ? waiting(reader) : std::string();
        ::close(writer);
        if (!row.reader_gone) {
            ::close(reader);
        }
        if (!status) {
            ADD_FAILURE() << row.name << ": still running 10 s after the signal";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGTERM)
            << row.name << ": " << told(*status);
        if (readable) {
            // A terminal's output turns each newline into a carriage return and a newline.
            EXPECT_NE(message.find("held in stage \"held on purpose\""), std::string::npos)
                << row.name << ": " << message;
        }
    }
}

}  // namespace
