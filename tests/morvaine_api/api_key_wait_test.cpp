// The key cache's cold read against a key-store tool that waits, as a locked keyring waits for its owner or a
// broken secret service for ever: the read runs off the io threads, everyone who asks meanwhile shares it,
// and it ends, tool and all, when its last waiter has left.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>
#include <sys/types.h>

#include "keychain/key_store.h"
#include "morvaine_api/api_key.h"
#include "runtime/async/async.h"
#include "runtime/async/task_group.h"
#include "support/temp_home.h"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Only guards against a hung test; every wait below ends far sooner when the code is right.
constexpr auto kBound = 5s;

// Until `done` holds; false after kBound.
bool until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// No process `pid` any more, not even a zombie: it ended and was waited for.
bool reaped(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A secret-tool first on PATH that notes each run's pid and then waits until answer() gives it a key to
// print. Going away, it answers every later run at once and kills the runs still waiting, so that a read
// the code under test failed to stop cannot hold the runtime's end.
class WaitingTool {
  public:
    explicit WaitingTool(test_support::TempHome& home) : dir_(home.root() / "tool") {
        fs::create_directories(dir_ / "bin");
        const fs::path tool = dir_ / "bin" / "secret-tool";
        test_support::write_file(tool, "#!/bin/sh\necho $$ >> '" + runs_file().string() +
                                           "'\nwhile [ ! -e '" + answer_file().string() +
                                           "' ]; do sleep 0.02; done\ncat '" + answer_file().string() +
                                           "'\n");
        fs::permissions(tool, fs::perms::owner_all);
        home.set_env("PATH", (dir_ / "bin").string() + ":" + std::string(std::getenv("PATH")));
    }
    ~WaitingTool() {
        answer("LATE");
        for (const pid_t pid : runs()) {
            if (!reaped(pid)) {
                ::kill(pid, SIGKILL);
            }
        }
    }
    WaitingTool(const WaitingTool&) = delete;
    WaitingTool& operator=(const WaitingTool&) = delete;

    // The pids of the runs started so far, in order.
    [[nodiscard]] std::vector<pid_t> runs() const {
        std::vector<pid_t> pids;
        if (!fs::exists(runs_file())) {
            return pids;
        }
        std::istringstream lines(test_support::read_file(runs_file()));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) {
                pids.push_back(static_cast<pid_t>(std::stol(line)));
            }
        }
        return pids;
    }
    // Waiting runs print `key` and end; later runs do so at once.
    void answer(const std::string& key) const {
        test_support::write_file(dir_ / "answer.part", key);
        fs::rename(dir_ / "answer.part", answer_file());
    }

  private:
    [[nodiscard]] fs::path runs_file() const { return dir_ / "runs"; }
    [[nodiscard]] fs::path answer_file() const { return dir_ / "answer"; }

    fs::path dir_;
};

// What each waiter ended with, in the order they ended.
class Outcomes {
  public:
    void add(std::string outcome) {
        std::lock_guard lock(mutex_);
        list_.push_back(std::move(outcome));
    }
    [[nodiscard]] std::vector<std::string> list() const {
        std::lock_guard lock(mutex_);
        return list_;
    }

  private:
    mutable std::mutex mutex_;  // guards list_
    std::vector<std::string> list_;
};

class ColdKeyRead : public ::testing::Test {
  protected:
    // A task that asks the cache for the key and notes what it got: the key, "none", the store's error, or
    // "aborted" when its wait was cancelled.
    void spawn_waiter(runtime::TaskGroup& group) {
        ASSERT_TRUE(group.spawn([this]() -> asio::awaitable<void> {
            try {
                const auto key = co_await cache_.async_get();
                outcomes_.add(!key ? key.error().message() : *key ? (*key)->reveal() : "none");
            } catch (const boost::system::system_error& error) {
                outcomes_.add(error.code() == asio::error::operation_aborted ? "aborted" : error.what());
            }
        }));
    }
    [[nodiscard]] pid_t first_run() const {
        EXPECT_TRUE(until([&] { return !tool_.runs().empty(); })) << "the key-store tool never started";
        const auto runs = tool_.runs();
        return runs.empty() ? 0 : runs.front();
    }
    [[nodiscard]] bool outcomes_reach(std::size_t count) const {
        return until([&] { return outcomes_.list().size() >= count; });
    }

    test_support::TempHome home_;
    // Both outlive the runtime's end, which waits for the blocking jobs and ends the tasks.
    keychain::KeyStore store_ = keychain::system_key_store("com.example.lumenhaven-test");
    Outcomes outcomes_;
    // Two io threads, as few as the program ever runs with: two waits that held one each would stop it all.
    runtime::Runtime runtime_{runtime::RuntimeOptions{.io_threads = 2, .blocking_threads = 2}};
    morvaine_api::ApiKeyCache cache_{store_, runtime_};
    // Goes before the runtime, so that no tool run outlives the test whatever the code did.
    WaitingTool tool_{home_};
};

TEST_F(ColdKeyRead, OtherWorkRunsWhileSeveralCallersShareOneWaitingRead) {
    runtime::TaskGroup waiters(runtime_, "waiters");
    // More callers than io threads, all finding the cache cold.
    for (int i = 0; i < 4; ++i) {
        spawn_waiter(waiters);
    }
    ASSERT_NE(first_run(), 0);

    std::promise<void> ran;
    auto ran_future = ran.get_future();
    runtime::TaskGroup others(runtime_, "others");
    ASSERT_TRUE(others.spawn([&ran]() -> asio::awaitable<void> {
        ran.set_value();
        co_return;
    }));
    EXPECT_EQ(ran_future.wait_for(kBound), std::future_status::ready)
        << "no io thread was free while the key store's tool waited";
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(tool_.runs().size(), 1U) << "every caller should wait for the one read in flight";
    EXPECT_TRUE(outcomes_.list().empty()) << "nobody is answered before the tool";

    tool_.answer("K3Y");
    ASSERT_TRUE(outcomes_reach(4));
    EXPECT_EQ(outcomes_.list(), std::vector<std::string>(4, "K3Y"));

    // The shared answer filled the cache: a later caller gets it without the tool.
    spawn_waiter(others);
    ASSERT_TRUE(outcomes_reach(5));
    EXPECT_EQ(outcomes_.list().back(), "K3Y");
    EXPECT_EQ(tool_.runs().size(), 1U);
    waiters.stop();
    others.stop();
    EXPECT_TRUE(waiters.join(std::chrono::steady_clock::now() + kBound));
    EXPECT_TRUE(others.join(std::chrono::steady_clock::now() + kBound));
}

TEST_F(ColdKeyRead, AWaiterThatStopsLeavesAndTheLastOneEndsTheReadAndItsTool) {
    runtime::TaskGroup first(runtime_, "first");
    runtime::TaskGroup second(runtime_, "second");
    spawn_waiter(first);
    spawn_waiter(second);
    const pid_t tool = first_run();
    ASSERT_NE(tool, 0);

    // One waiter's stop ends its own wait at once; the read goes on for the other.
    auto stopped = std::chrono::steady_clock::now();
    first.stop();
    ASSERT_TRUE(first.join(stopped + kBound)) << "a stopped waiter should not wait for the tool";
    std::cout << "first waiter left after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                       stopped)
                     .count()
              << " ms\n";
    EXPECT_EQ(outcomes_.list(), std::vector<std::string>{"aborted"});
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(reaped(tool)) << "the read ended while someone still waited for it";
    EXPECT_EQ(outcomes_.list().size(), 1U);

    // The last waiter's stop ends the read, and the tool is killed and waited for.
    stopped = std::chrono::steady_clock::now();
    second.stop();
    ASSERT_TRUE(second.join(stopped + kBound)) << "the last waiter's stop should end the read";
    EXPECT_TRUE(until([&] { return reaped(tool); })) << "the tool was left running";
    std::cout << "last waiter left and the tool was reaped after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                       stopped)
                     .count()
              << " ms\n";
    EXPECT_EQ(outcomes_.list(), (std::vector<std::string>{"aborted", "aborted"}));
    EXPECT_EQ(tool_.runs().size(), 1U);

    // The abandoned read left the cache cold: the next caller starts a read of its own.
    tool_.answer("K3Y");
    runtime::TaskGroup third(runtime_, "third");
    spawn_waiter(third);
    ASSERT_TRUE(outcomes_reach(3));
    EXPECT_EQ(outcomes_.list().back(), "K3Y");
    EXPECT_EQ(tool_.runs().size(), 2U);
    third.stop();
    EXPECT_TRUE(third.join(std::chrono::steady_clock::now() + kBound));
}

}  // namespace
