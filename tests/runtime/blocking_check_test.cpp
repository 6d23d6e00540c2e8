// The check that keeps io threads from blocking: with it on, a call that waits on the outside world made on
// one of the runtime's io threads ends the process naming the call; the same call on the blocking pool, or
// with the check off, runs as it always did. Death tests re-run the binary, so each case reads the
// environment it sets itself.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "platform/accessibility_bus.h"
#include "platform/process.h"
#include "runtime/async/async.h"
#include "steam_local/file_text.h"

namespace {

namespace asio = boost::asio;

struct CallThatBlocks {
    const char* what;
    std::function<void()> call;
    // What the check names.
    const char* named;
};

const std::vector<CallThatBlocks>& blocking_calls() {
    static const std::vector<CallThatBlocks> calls{
        {"a child process",
         [] {
             platform::process::Command command;
             command.argv = {"true"};
             (void)platform::process::run(command);
         },
         "child process wait \\(true\\)"},
        {"a file of the library scan", [] { (void)steam_local::read_text_file("/proc/self/status"); },
         "library scan file read"},
        {"a synchronous D-Bus call",
         [] {
             (void)platform::accessibility_bus_status(std::chrono::milliseconds(1), "unix:path=/nonexistent");
         },
         "synchronous D-Bus call \\(org.a11y.Bus\\)"},
    };
    return calls;
}

void check_on() {
    ::setenv("LUMENHAVEN_CHECK_BLOCKING", "1", 1);
}

// Runs `call` on an io thread of a runtime of its own and waits for it.
void on_io_thread(const std::function<void()>& call) {
    runtime::Runtime runtime({.io_threads = 2});
    asio::post(runtime.executor(), asio::use_future([&] { call(); })).get();
}

// Runs `call` as a job of the runtime's blocking pool and waits for it.
void on_blocking_pool(const std::function<void()>& call) {
    runtime::Runtime runtime({.io_threads = 2});
    asio::co_spawn(runtime.executor(), runtime.run_blocking([&] { call(); }), asio::use_future).get();
}

class BlockingCheckDeathTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(BlockingCheckDeathTest, ABlockingCallOnAnIoThreadEndsTheProcessNamingIt) {
    for (const auto& blocking : blocking_calls()) {
        EXPECT_DEATH(
            {
                check_on();
                on_io_thread(blocking.call);
            },
            std::string("blocking call on an io thread: ") + blocking.named)
            << blocking.what;
    }
}

TEST_F(BlockingCheckDeathTest, TheBlockingPoolAndACheckLeftOffLetEveryCallRun) {
    for (const auto& blocking : blocking_calls()) {
        EXPECT_EXIT(
            {
                check_on();
                on_blocking_pool(blocking.call);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << blocking.what << " on the pool";
        EXPECT_EXIT(
            {
                ::unsetenv("LUMENHAVEN_CHECK_BLOCKING");
                on_io_thread(blocking.call);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << blocking.what << " with the check off";
    }
}

}  // namespace
