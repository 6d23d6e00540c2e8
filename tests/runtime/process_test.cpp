#include "runtime/process.h"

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
#include <unistd.h>

namespace {

namespace process = runtime::process;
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
    // Each round writes 100,000 bytes to stdout, then to stderr: far more than a pipe holds, so reading one
    // stream to its end before the other would block both sides.
    const auto result = process::run(capture({"/bin/sh", "-c",
                                              "i=0; while [ $i -lt 20 ]; do head -c 100000 /dev/zero; head "
                                              "-c 100000 /dev/zero | tr '\\0' e >&2;"
                                              " i=$((i+1)); done"}),
                                     60s);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    ASSERT_FALSE(result->timed_out);
    EXPECT_EQ(result->exit_code, 0);
    EXPECT_EQ(result->out.size(), 2'000'000u);
    EXPECT_EQ(result->err.size(), 2'000'000u);
    EXPECT_EQ(std::count(result->out.begin(), result->out.end(), '\0'), 2'000'000);
    EXPECT_EQ(std::count(result->err.begin(), result->err.end(), 'e'), 2'000'000);
}

TEST(Process, InputIsPipedAndClosed) {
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
        const auto result = process::run(command, 60s);
        ASSERT_TRUE(result.has_value()) << result.error().message();
        EXPECT_FALSE(result->timed_out);
        EXPECT_EQ(result->exit_code, 0);
        EXPECT_TRUE(result->out == c.input) << "output of " << c.input.size() << " input bytes differs";
    }
}

TEST(Process, ChildThatIgnoresItsInputDoesNotKillUs) {
    // `true` exits without reading; writing the rest of 1 MiB hits a closed pipe (EPIPE, SIGPIPE).
    process::Command command = capture({"true"});
    command.input = std::string(1 << 20, 'x');
    const auto result = process::run(command, 60s);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result->exit_code, 0);
    EXPECT_FALSE(result->timed_out);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "a SIGPIPE was left pending";
}

TEST(Process, MissingProgramIsENOENT) {
    for (const std::string program : {"lumenhaven-no-such-program", "/nonexistent/dir/program"}) {
        const auto result = process::run(capture({program}));
        ASSERT_FALSE(result.has_value()) << program;
        EXPECT_EQ(result.error(), std::errc::no_such_file_or_directory) << program;
        const auto detached = process::spawn_detached(plain({program}));
        ASSERT_FALSE(detached.has_value()) << program;
        EXPECT_EQ(detached.error(), std::errc::no_such_file_or_directory) << program;
    }
}

TEST(Process, RefusesCommandsItCannotServe) {
    process::Command with_input = plain({"cat"});
    with_input.input = "x";
    process::Command captured = capture({"true"});
    process::Command stdin_capture = plain({"true"});
    stdin_capture.in = process::Stream::capture;
    EXPECT_EQ(process::run(process::Command{}).error(), std::errc::invalid_argument);
    EXPECT_EQ(process::run(stdin_capture).error(), std::errc::invalid_argument);
    EXPECT_EQ(process::spawn_detached(with_input).error(), std::errc::invalid_argument);
    EXPECT_EQ(process::spawn_detached(captured).error(), std::errc::invalid_argument);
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
    const auto result = process::run(capture({"sleep", "30"}), 50ms);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_TRUE(result->timed_out);
    EXPECT_FALSE(result->success());
    ASSERT_GT(result->pid, 0);
    EXPECT_TRUE(process_listed(result->pid)) << "the child should still be running";
    ASSERT_EQ(::kill(result->pid, SIGKILL), 0);
    // Killed but not reaped, it would stay listed as a zombie.
    EXPECT_TRUE(reaped_within(result->pid, 10s));
}

TEST(Process, DetachedChildIsReaped) {
    const auto pid = process::spawn_detached(plain({"true"}));
    ASSERT_TRUE(pid.has_value()) << pid.error().message();
    EXPECT_TRUE(reaped_within(*pid, 10s));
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
