#include "platform/process.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/async/async.h"
#include "runtime/async/reaper.h"

namespace {

namespace process = platform::process;
using namespace std::chrono_literals;

process::Command plain(std::vector<std::string> argv) {
    process::Command command;
    command.argv = std::move(argv);
    return command;
}

process::Command capture(std::vector<std::string> argv) {
    process::Command command = plain(std::move(argv));
    command.out = process::Stream::capture;
    command.err = process::Stream::capture;
    return command;
}

// A runtime and the reaper on it, as the composition root has them.
struct Reaping {
    runtime::Runtime runtime{runtime::RuntimeOptions{.io_threads = 2, .blocking_threads = 1}};
    runtime::children::Reaper reaper{runtime};
};

// The threads of this process.
std::size_t thread_count() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// The state letter of /proc/PID/stat ('Z' for a zombie); 0 when the process is gone.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return 0;
    }
    // The name in parentheses may hold spaces; the state follows the last ')'.
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

// True while /proc still lists the process, zombies included: a zombie keeps its entry until reaped.
bool process_listed(pid_t pid) {
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}

// Waits (bounded) until the process is gone from /proc, which happens only once someone reaps it.
bool reaped_within(pid_t pid, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (process_listed(pid)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(Process, CapturesBothStreamsOfAChattyChildWithoutDeadlock) {
    Reaping reaping;
    // Each round writes 100,000 bytes to stdout, then to stderr: far more than a pipe holds, so reading one
    // stream to its end before the other would block both sides.
    const auto result = process::run(capture({"/bin/sh", "-c",
                                              "i=0; while [ $i -lt 20 ]; do head -c 100000 /dev/zero; head "
                                              "-c 100000 /dev/zero | tr '\\0' e >&2;"
                                              " i=$((i+1)); done"}),
                                     60s, reaping.reaper);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    ASSERT_FALSE(result->timed_out);
    EXPECT_EQ(result->exit_code, 0);
    EXPECT_EQ(result->out.size(), 2'000'000u);
    EXPECT_EQ(result->err.size(), 2'000'000u);
    EXPECT_EQ(std::count(result->out.begin(), result->out.end(), '\0'), 2'000'000);
    EXPECT_EQ(std::count(result->err.begin(), result->err.end(), 'e'), 2'000'000);
}

TEST(Process, InputIsPipedAndClosed) {
    Reaping reaping;
    // 1 MiB in and out through cat: the input must be written while cat's output is read.
    std::string big(1 << 20, 'x');
    for (std::size_t i = 0; i < big.size(); i += 997) {
        big[i] = static_cast<char>('a' + i % 26);
    }
    struct Case {
        std::string input;
    };
    for (const auto& c : {Case{big}, Case{""}, Case{"one line\n"}}) {
        process::Command command = capture({"cat"});
        command.input = c.input;
        const auto result = process::run(command, 60s, reaping.reaper);
        ASSERT_TRUE(result.has_value()) << result.error().message();
        EXPECT_FALSE(result->timed_out);
        EXPECT_EQ(result->exit_code, 0);
        EXPECT_TRUE(result->out == c.input) << "output of " << c.input.size() << " input bytes differs";
    }
}

TEST(Process, ChildThatIgnoresItsInputDoesNotKillUs) {
    Reaping reaping;
    // `true` exits without reading; writing the rest of 1 MiB hits a closed pipe (EPIPE, SIGPIPE).
    process::Command command = capture({"true"});
    command.input = std::string(1 << 20, 'x');
    const auto result = process::run(command, 60s, reaping.reaper);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result->exit_code, 0);
    EXPECT_FALSE(result->timed_out);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "a SIGPIPE was left pending";
}

TEST(Process, MissingProgramIsENOENT) {
    Reaping reaping;
    for (const std::string program : {"lumenhaven-no-such-program", "/nonexistent/dir/program"}) {
        const auto result = process::run(capture({program}));
        ASSERT_FALSE(result.has_value()) << program;
        EXPECT_EQ(result.error(), std::errc::no_such_file_or_directory) << program;
        const auto detached = process::spawn_detached(plain({program}), reaping.reaper);
        ASSERT_FALSE(detached.has_value()) << program;
        EXPECT_EQ(detached.error(), std::errc::no_such_file_or_directory) << program;
    }
}

TEST(Process, RefusesCommandsItCannotServe) {
    Reaping reaping;
    process::Command with_input = plain({"cat"});
    with_input.input = "x";
    process::Command captured = capture({"true"});
    process::Command stdin_capture = plain({"true"});
    stdin_capture.in = process::Stream::capture;
    EXPECT_EQ(process::run(process::Command{}).error(), std::errc::invalid_argument);
    EXPECT_EQ(process::run(stdin_capture).error(), std::errc::invalid_argument);
    EXPECT_EQ(process::spawn_detached(with_input, reaping.reaper).error(), std::errc::invalid_argument);
    EXPECT_EQ(process::spawn_detached(captured, reaping.reaper).error(), std::errc::invalid_argument);
}

TEST(Process, NoInheritedDescriptorAboveTwoReachesTheChild) {
    // Neither a descriptor without close-on-exec nor one at a high number may reach the child.
    const int low = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(low, 0);
    const int high = ::dup2(low, 77);
    ASSERT_EQ(high, 77);
    const auto result = process::run(capture({"ls", "/proc/self/fd"}));
    ::close(low);
    ::close(high);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    ASSERT_EQ(result->exit_code, 0) << result->err;
    std::set<std::string> fds;
    std::istringstream lines(result->out);
    for (std::string line; std::getline(lines, line);) {
        fds.insert(line);
    }
    // 0-2 and the one descriptor ls opens itself to read the folder.
    EXPECT_EQ(fds, (std::set<std::string>{"0", "1", "2", "3"})) << result->out;
}

TEST(Process, NullStreamsReadEmptyAndSwallowOutput) {
    // stdin defaults to /dev/null: cat sees end of input at once, and its stderr is discarded.
    process::Command command = plain({"/bin/sh", "-c", "cat; echo gone >&2; echo kept"});
    command.out = process::Stream::capture;
    const auto result = process::run(command);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result->out, "kept\n");
    EXPECT_EQ(result->err, "");
}

TEST(Process, ReportsExitCodeAndSignal) {
    struct Case {
        std::string script;
        int exit_code;
        std::optional<int> signal;
    };
    const std::vector<Case> cases = {
        {"exit 0", 0, std::nullopt},    {"exit 3", 3, std::nullopt},    {"exit 255", 255, std::nullopt},
        {"kill -TERM $$", -1, SIGTERM}, {"kill -KILL $$", -1, SIGKILL},
    };
    for (const auto& c : cases) {
        const auto result = process::run(capture({"/bin/sh", "-c", c.script}));
        ASSERT_TRUE(result.has_value()) << c.script;
        EXPECT_EQ(result->exit_code, c.exit_code) << c.script;
        EXPECT_EQ(result->signal, c.signal) << c.script;
        EXPECT_EQ(result->success(), c.exit_code == 0) << c.script;
    }
}

TEST(Process, TimeBoundLeavesTheChildRunningAndItIsReapedLater) {
    Reaping reaping;
    const auto result = process::run(capture({"sleep", "30"}), 50ms, reaping.reaper);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_TRUE(result->timed_out);
    EXPECT_FALSE(result->success());
    ASSERT_GT(result->pid, 0);
    EXPECT_TRUE(process_listed(result->pid)) << "the child should still be running";
    ASSERT_EQ(::kill(result->pid, SIGKILL), 0);
    // Killed but not reaped, it would stay listed as a zombie.
    EXPECT_TRUE(reaped_within(result->pid, 10s));
}

TEST(Process, TimedOutChildrenAreReapedWithoutAThreadPerChild) {
    Reaping reaping;
    const std::size_t threads = thread_count();
    std::vector<pid_t> children;
    for (int i = 0; i < 6; ++i) {
        const auto result = process::run(plain({"sleep", "0.3"}), 10ms, reaping.reaper);
        ASSERT_TRUE(result.has_value()) << result.error().message();
        ASSERT_TRUE(result->timed_out);
        children.push_back(result->pid);
    }
    EXPECT_EQ(thread_count(), threads) << "a thread was started for a child";
    for (const pid_t pid : children) {
        EXPECT_TRUE(reaped_within(pid, 10s)) << "state " << process_state(pid);
        errno = 0;
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD) << "someone else should have reaped " << pid;
    }
}

TEST(Process, DetachedChildIsReaped) {
    Reaping reaping;
    const auto pid = process::spawn_detached(plain({"true"}), reaping.reaper);
    ASSERT_TRUE(pid.has_value()) << pid.error().message();
    EXPECT_TRUE(reaped_within(*pid, 10s));
}

TEST(Process, AStoppedReaperLeavesItsChildrenAlone) {
    Reaping reaping;
    const auto pid = process::spawn_detached(plain({"sleep", "30"}), reaping.reaper);
    ASSERT_TRUE(pid.has_value()) << pid.error().message();
    reaping.reaper.stop();
    ASSERT_EQ(::kill(*pid, SIGKILL), 0);
    // The child ends after the stop: nobody reaps it, so it stays a zombie until this test waits for it.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (process_state(*pid) != 'Z' && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(process_state(*pid), 'Z');
    int status = 0;
    EXPECT_EQ(::waitpid(*pid, &status, 0), *pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    // Adopting after the stop changes nothing either.
    reaping.reaper.adopt(*pid);
}

TEST(Process, ChildStartsWithDefaultSignalState) {
    // An ignored signal survives exec; while this process ignores SIGPIPE the child must still die of one.
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    const auto result = process::run(plain({"/bin/sh", "-c", "kill -PIPE $$; exit 7"}));
    ::sigaction(SIGPIPE, &old, nullptr);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->signal, SIGPIPE);
}

}  // namespace
