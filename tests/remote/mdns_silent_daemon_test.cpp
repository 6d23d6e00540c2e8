// The announcement while avahi-daemon does not answer. On a private system bus (tests/remote/
// with-system-bus.sh) a stand-in takes the daemon's name and reads every call without answering (a daemon
// that hung), or answers until it leaves and a silent one takes the name (a daemon restarted that then
// hung). libdbus waits 25 s for each call: nothing the server or the exit calls may wait for that.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <expected>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mdns.h"
#include "remote/lifecycle.h"
#include "server_fixture.h"
#include "support/avahi_stand_in.h"

namespace {

using namespace std::chrono_literals;
using test_support::AvahiStandIn;

// Wide bounds: the daemon's limit is 25 s, a responder that waits for nothing takes milliseconds.
constexpr auto kAtOnce = 1500ms;

bool private_system_bus() {
    return std::getenv("LUMENHAVEN_TEST_SYSTEM_BUS") != nullptr;
}
std::string bus_address() {
    return std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
}

platform::MdnsService service(std::string name) {
    return {"_lumenhaven._tcp.local.", std::move(name), "h.local.", 47630, {{"id", "host-1"}, {"v", "1"}}};
}

template <class Action>
std::chrono::milliseconds time_of(Action&& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// What a responder told its owner, in order.
class Told {
  public:
    platform::MdnsOutcome outcome() {
        return [this](std::optional<std::string> problem) {
            {
                std::lock_guard lock(mutex_);
                told_.push_back(std::move(problem));
            }
            changed_.notify_all();
        };
    }
    // Waits up to `bound` for `count` outcomes; all of them so far.
    std::vector<std::optional<std::string>> once(std::size_t count, std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, bound, [&] { return told_.size() >= count; });
        return told_;
    }

  private:
    std::mutex mutex_;  // guards told_
    std::condition_variable changed_;
    std::vector<std::optional<std::string>> told_;
};

class MdnsSilentDaemon : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!private_system_bus()) {
            GTEST_SKIP() << "runs only inside tests/remote/with-system-bus.sh";
        }
    }
    // Shuts the responder down, then ends it and the provider, as the program's exit does.
    std::chrono::milliseconds end_all(std::unique_ptr<platform::MdnsResponder>& responder) {
        return time_of([&] {
            responder->shut_down();
            responder.reset();
            provider_.reset();
        });
    }

    Told told_;
    std::unique_ptr<platform::MdnsProvider> provider_ = platform::system_mdns({});
};

TEST_F(MdnsSilentDaemon, AnnouncingAndEndingWaitForNoDaemonThatDoesNotAnswer) {
    const AvahiStandIn hung(bus_address(), AvahiStandIn::Mode::silent);
    auto responder = provider_->make_responder();
    ASSERT_TRUE(responder) << responder.error();
    std::expected<void, std::string> announced;
    const auto announcing =
        time_of([&] { announced = (*responder)->announce(service("Hung"), told_.outcome()); });
    std::cout << "announce took " << announcing.count() << " ms\n";
    EXPECT_TRUE(announced) << announced.error();
    EXPECT_LT(announcing, kAtOnce);

    // The client's creation now waits on its own thread, with the poll's lock held.
    ASSERT_TRUE(hung.wait_for_calls(1)) << testing::PrintToString(hung.calls());
    const auto ending = end_all(*responder);
    std::cout << "shut_down and the provider's end took " << ending.count() << " ms\n";
    EXPECT_LT(ending, kAtOnce);
    EXPECT_EQ(told_.once(0, 0ms), std::vector<std::optional<std::string>>{});
}

TEST_F(MdnsSilentDaemon, ADaemonRestartedThatThenHangsHoldsNeitherTheShutDownNorTheEnd) {
    auto running = std::make_unique<AvahiStandIn>(bus_address(), AvahiStandIn::Mode::answering);
    auto responder = provider_->make_responder();
    ASSERT_TRUE(responder) << responder.error();
    ASSERT_TRUE((*responder)->announce(service("Restarted"), told_.outcome()));
    ASSERT_TRUE(running->wait_for_call("Commit")) << testing::PrintToString(running->calls());
    EXPECT_EQ(told_.once(1, 10s), std::vector<std::optional<std::string>>{std::nullopt}) << "not published";

    // The daemon goes, and its successor takes the name and hangs: the client's reconnection calls it
    // inside the poll's dispatch, with the poll's lock held.
    running.reset();
    const AvahiStandIn hung(bus_address(), AvahiStandIn::Mode::silent);
    ASSERT_TRUE(hung.wait_for_calls(1)) << testing::PrintToString(hung.calls());
    const auto ending = end_all(*responder);
    std::cout << "shut_down and the provider's end took " << ending.count() << " ms\n";
    EXPECT_LT(ending, kAtOnce);
}

// The remote server itself over the system's responder, switched on and off through its commands.
class RemoteServerSilentDaemon : public remote_test::RemoteServerTest {
  protected:
    void SetUp() override {
        if (!private_system_bus()) {
            GTEST_SKIP() << "runs only inside tests/remote/with-system-bus.sh";
        }
        mdns_provider_ = system_mdns_.get();
        RemoteServerTest::SetUp();
    }
    void TearDown() override {
        if (remote_) {
            remote::stop_if_idle(*remote_);
        }
        RemoteServerTest::TearDown();
    }
    std::unique_ptr<platform::MdnsProvider> system_mdns_ = platform::system_mdns({});
};

TEST_F(RemoteServerSilentDaemon, StartsAndAnswersAtOnceAndTheStatusSaysSoOnceTheCallFails) {
    auto hung = std::make_unique<AvahiStandIn>(bus_address(), AvahiStandIn::Mode::silent);
    test_support::CallProbe::Reply enabled;
    const auto starting = time_of([&] { enabled = call("remote_set_enabled", {{"enabled", true}}); });
    std::cout << "switching on took " << starting.count() << " ms\n";
    EXPECT_TRUE(enabled.ok) << enabled.json;
    EXPECT_LT(starting, kAtOnce);

    ASSERT_TRUE(hung->wait_for_calls(1)) << testing::PrintToString(hung->calls());
    nlohmann::json now;
    const auto asking = time_of([&] { now = status(); });
    std::cout << "remote_status took " << asking.count() << " ms\n";
    EXPECT_LT(asking, kAtOnce);
    EXPECT_EQ(now["running"], true) << now.dump();
    EXPECT_EQ(now["error"], nullptr) << now.dump();

    // The daemon's call fails (at libdbus's limit, or here when the hung daemon is gone): phones cannot
    // find this computer, and the status says so.
    hung.reset();
    const auto deadline = std::chrono::steady_clock::now() + 40s;
    while (!now["error"].is_string() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        now = status();
    }
    std::cout << "remote_status once the call failed: " << now.dump() << "\n";
    ASSERT_TRUE(now["error"].is_string()) << now.dump();
    EXPECT_TRUE(now["error"].get<std::string>().starts_with(remote::kNoAnnouncement)) << now.dump();
    EXPECT_EQ(now["running"], true) << now.dump();
}

}  // namespace
