// The remote server in the start-up sequence and at the exit.
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "db/db.h"
#include "lib/setup.h"
#include "remote/remote.h"
#include "server_fixture.h"
#include "support/temp_home.h"

namespace {

using namespace std::chrono_literals;

// Starts the application over a database that already holds the remote switch, and checks the
// managed Remote after start-up and at the exit. SetUp makes a first start that creates the
// database and stores the switch; start() then makes the second one with test objects, and
// settled() polls until that start has a server or an error. A test must therefore arrange ports
// and key failures before start(), and call settled() before it looks at the result.
class RemoteStartup : public ::testing::Test {
  protected:
    RemoteStartup() = default;
    explicit RemoteStartup(std::string stored_switch) : stored_switch_(std::move(stored_switch)) {}

    // A first start makes the database; the setting is stored for the next one. That first start finds no
    // switch yet, so it starts no server that could outlive its objects.
    void SetUp() override {
        test_support::StartedApp<> first;
        ASSERT_TRUE(first.setup(args_));
        ASSERT_TRUE(settings::set(*first.app.states().get<db::Db>(), "remote_enabled", stored_switch_, 1));
    }

    std::expected<std::vector<runtime::CommandRow>, std::string> start() {
        // The fake mDNS and the loopback address keep the started server off the real network.
        objects_.emplace(objects_source_.long_lived());
        objects_->mdns = &mdns_;
        objects_->remote_bind_address = "127.0.0.1";
        return started_.setup_over(*objects_, args_);
    }

    // The managed Remote once its start has finished one way or the other.
    std::shared_ptr<remote::Remote> settled() {
        auto managed = app_.states().get<remote::Remote>();
        // 500 rounds of 10 ms give about five seconds. When the time runs out the Remote is
        // returned as it is, and null comes back at once if none is managed.
        for (int i = 0; i < 500 && managed; ++i) {
            // A failed try_lock means that the lock is held elsewhere, so this round only sleeps
            // and tries again.
            if (auto server = managed->server.try_lock();
                server && ((*server)->has_value() || managed->last_error())) {
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        return managed;
    }

    // The default for tests of a switched-on server; the constructor that takes a text replaces
    // it.
    const std::string stored_switch_ = "1";
    const std::vector<std::string> args_{"lumenhaven", "--background"};
    test_support::TempHome home_;
    test_support::FakeMdns mdns_;
    // Declared before the two references below, which are bound to its parts.
    test_support::StartedApp<> started_;
    test_support::FakeApp& app_ = started_.app;
    test_support::TestObjects& objects_source_ = started_.objects;
    std::optional<lib::LongLived> objects_;
    boost::asio::io_context io_;
};

TEST_F(RemoteStartup, AStoredSwitchStartsTheServerOnceAndTheExitStopsIt) {
    // Looked up before the start, as the server is expected to take this very port.
    const auto expected_port = remote_test::first_free_program_port(io_);
    ASSERT_TRUE(expected_port);
    ASSERT_TRUE(start());
    const auto managed = settled();
    ASSERT_TRUE(managed);
    {
        // This block gives the lock back before the components are stopped.
        auto server = managed->server.try_lock();
        ASSERT_TRUE(server);
        ASSERT_TRUE((*server)->has_value()) << managed->last_error().value_or("");
        EXPECT_EQ((**server)->port, *expected_port);
    }
    EXPECT_EQ(mdns_.announced().size(), 1U);

    const auto unstopped = objects_source_.components.stop(5s);
    EXPECT_TRUE(unstopped.empty());
    EXPECT_EQ(mdns_.shut_down_count(), 1);
    auto server = managed->server.try_lock();
    ASSERT_TRUE(server);
    EXPECT_FALSE((*server)->has_value());
}

TEST_F(RemoteStartup, AFailedStartLeavesTheProgramRunningWithTheText) {
    // Has to be set before start(), so that the server's start already meets the failing key
    // store.
    objects_source_.keys.fail_reads(true);
    const auto free_port = remote_test::first_free_program_port(io_);
    ASSERT_TRUE(free_port);
    ASSERT_TRUE(start()) << "start-up goes on";
    const auto managed = settled();
    ASSERT_TRUE(managed);
    EXPECT_EQ(managed->last_error(), "security CLI error: store locked");
    EXPECT_EQ(objects_source_.log.lines(),
              (std::vector<std::pair<std::string, std::string>>{{"remote_start_failed", "remote"}}));
    EXPECT_TRUE(remote_test::occupy(io_, *free_port)) << "the failed start holds no port";
}

class RemoteStartupSwitchedOff : public RemoteStartup {
  protected:
    RemoteStartupSwitchedOff() : RemoteStartup("0") {}
};

TEST_F(RemoteStartupSwitchedOff, NothingStarts) {
    ASSERT_TRUE(start());
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(app_.states().get<remote::Remote>()) << "Remote is managed either way";
    // No read of this key shows that the start of the server was not even begun.
    EXPECT_EQ(objects_source_.keys.reads("remote-tls"), 0);
}

}  // namespace
