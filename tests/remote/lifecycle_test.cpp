/*
 * Switches the remote server on and off by command and compares the status, the stored setting,
 * the log lines and the fake key store and responder with what each step should leave. A start
 * stores the setting, reads the identity, binds a port, sets up TLS and then announces the
 * service; the failure cases break one of these steps and check what is undone and which error
 * stays. The ports are real ones from a fixed range, so another program that holds them makes
 * cases fail. A stopped server's port is freed a little later by its accept loop, so the tests
 * poll for it. The last cases cover the exit, where a stop is followed by a join with a deadline.
 */
#include "remote/lifecycle.h"

#include <chrono>
#include <string>
#include <thread>

#include "remote/identity.h"
#include "remote/server_component.h"
#include "server_fixture.h"
#include "support/tls_pin_client.h"

namespace {

using namespace std::chrono_literals;
using remote_test::kFirstPort;
using remote_test::occupy;
using remote_test::RemoteServerTest;

// Compared as text, so the order of the keys counts as well as their values.
constexpr std::string_view kOff = R"({"enabled":false,"running":false,"port":null,)"
                                  R"("addresses":["10.0.0.2","192.168.1.9"],"connected":0,"error":null})";

// A port is free again once the server's accept loop has seen the shutdown and closed it.
bool freed(boost::asio::io_context& io, std::uint16_t port) {
    // Up to 200 tries with 10 ms between them, about two seconds. A successful try holds the port
    // only until the condition has been evaluated, so the caller finds it free.
    for (int i = 0; i < 200; ++i) {
        if (occupy(io, port)) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST_F(RemoteServerTest, StatusWhileStoppedListsTheAddressesAndNothingElse) {
    const auto reply = call("remote_status");
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(reply.json, kOff);
}

TEST_F(RemoteServerTest, SwitchingOnStartsAnnouncesAndServesTheStoredIdentity) {
    // The outer spaces are there to be trimmed: the announced instance name below lacks them but
    // keeps the apostrophe, the inner space and the dot.
    ASSERT_TRUE(settings::set(*db_, "machine_name", "  Studio's Mac.home ", 1));
    const auto reply = call("remote_set_enabled", {{"enabled", true}});
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(reply.json, "null");
    EXPECT_EQ(setting("remote_enabled"), "1");
    EXPECT_EQ(call("remote_status").json, R"({"enabled":true,"running":true,"port":)" +
                                              std::to_string(kFirstPort) +
                                              R"(,"addresses":["10.0.0.2","192.168.1.9"],)"
                                              R"("connected":0,"error":null})");

    // Read back from the key store, so that the announced id and the certificate shown to a client
    // are both compared with what was really kept.
    const auto stored = remote::parse_stored_identity(keys_.item("remote-tls").value_or(""));
    ASSERT_TRUE(stored);
    const auto announced = mdns_.announced();
    ASSERT_EQ(announced.size(), 1U);
    EXPECT_EQ(announced[0].type, "_lumenhaven._tcp.local.");
    EXPECT_EQ(announced[0].instance_name, "Studio's Mac.home");
    EXPECT_EQ(announced[0].host_name, "studio-s-mac-local.local.");
    EXPECT_EQ(announced[0].port, kFirstPort);
    EXPECT_EQ(announced[0].txt,
              (std::vector<std::pair<std::string, std::string>>{{"id", stored->host_id}, {"v", "1"}}));

    const auto identity = remote::identity_from_pem(*stored);
    const auto handshake = test_support::pinned_handshake(kFirstPort, identity->fingerprint);
    EXPECT_TRUE(handshake.completed) << handshake.error;
    EXPECT_EQ(handshake.presented, identity->fingerprint);
    // A different pin must fail, which shows that the handshake above succeeded because the
    // fingerprint matched.
    EXPECT_FALSE(test_support::pinned_handshake(kFirstPort, std::string(64, '0')).completed);

    // A second switch-on stores "1" again and starts nothing.
    ASSERT_TRUE(settings::set(*db_, "remote_enabled", "0", 2));
    EXPECT_EQ(call("remote_set_enabled", {{"enabled", true}}).json, "null");
    EXPECT_EQ(setting("remote_enabled"), "1");
    EXPECT_EQ(mdns_.announced().size(), 1U);
    EXPECT_EQ(status()["port"], kFirstPort);
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(RemoteServerTest, TakesTheNextFreePortAndReportsWhenAllAreTaken) {
    // The port stays taken for as long as this acceptor lives, so it must outlast the start.
    auto taken = occupy(io_, kFirstPort);
    ASSERT_TRUE(taken) << "port " << kFirstPort << " is in use on this machine";
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    EXPECT_EQ(status()["port"], kFirstPort + 1);
    EXPECT_EQ(call("remote_set_enabled", {{"enabled", false}}).json, "null");
    // Waited for so that the listener doesn't linger into the next test, which needs the whole
    // range.
    ASSERT_TRUE(freed(io_, kFirstPort + 1));
}

TEST_F(RemoteServerTest, AllTenPortsTakenFailsTheStartWithTheSystemsText) {
    // Holds the acceptors until the test ends; dropping one would free its port and let the start
    // succeed.
    std::vector<std::unique_ptr<boost::asio::ip::tcp::acceptor>> taken;
    for (std::uint16_t port = kFirstPort; port <= remote_test::kLastPort; ++port) {
        taken.push_back(occupy(io_, port));
        ASSERT_TRUE(taken.back()) << port;
    }
    const std::string text = "ports " + std::to_string(kFirstPort) + "\u2013" +
                             std::to_string(remote_test::kLastPort) +
                             " are all in use: Address already in use";
    const auto reply = call("remote_set_enabled", {{"enabled", true}});
    EXPECT_FALSE(reply.ok);
    // An error reply is a JSON string, so the expected text gets its quotes from dump().
    EXPECT_EQ(reply.json, nlohmann::json(text).dump());
    const auto now = status();
    // The setting is stored before the start and is not taken back when the start fails, so
    // enabled and running differ here.
    EXPECT_EQ(now["enabled"], true);
    EXPECT_EQ(now["running"], false);
    EXPECT_EQ(now["error"], text);
    EXPECT_EQ(log_.lines(),
              (std::vector<std::pair<std::string, std::string>>{{"remote_start_failed", "remote"}}));
    EXPECT_TRUE(mdns_.announced().empty());
}

TEST_F(RemoteServerTest, AnIdentityFailureBindsNothing) {
    keys_.fail_reads(true);
    const auto reply = call("remote_set_enabled", {{"enabled", true}});
    EXPECT_EQ(reply.json, nlohmann::json("security CLI error: store locked").dump());
    EXPECT_EQ(status()["error"], "security CLI error: store locked");
    // Tried once, without polling: no listener was opened, so there is no accept loop to wait for.
    EXPECT_TRUE(occupy(io_, kFirstPort)) << "no port was bound";
    // A read that fails is not taken for a missing identity. Writing a new one here would replace
    // the identity already stored.
    EXPECT_EQ(keys_.writes("remote-tls"), 0);
    // The next start tries again.
    keys_.fail_reads(false);
    EXPECT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    // Still the one line from the failed start; the good one adds none.
    EXPECT_EQ(log_.lines().size(), 1U);
}

TEST_F(RemoteServerTest, ATlsFailureReleasesTheListener) {
    // A stored identity whose key is not the certificate's: readable, refused by the TLS configuration.
    auto one = remote::generate_identity();
    auto two = remote::generate_identity();
    ASSERT_TRUE(one && two);
    // The first identity's host id and certificate with the second one's key.
    keys_.put("remote-tls",
              remote::write_stored_identity({one->host_id, one->cert_pem, two->key_pem}).reveal());
    const auto reply = call("remote_set_enabled", {{"enabled", true}});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(status()["running"], false);
    EXPECT_EQ(log_.lines().size(), 1U);
    // The port is bound before TLS is set up, so the failed start has a listener to give back. The
    // announcement comes later still, so there is none to withdraw.
    EXPECT_TRUE(freed(io_, kFirstPort));
    EXPECT_TRUE(mdns_.announced().empty());
}

TEST_F(RemoteServerTest, AFailedAnnouncementKeepsTheServerAndALaterGoodOneClearsTheText) {
    mdns_.fail_announce("Invalid host name");
    const auto reply = call("remote_set_enabled", {{"enabled", true}});
    EXPECT_EQ(reply.json, "null");
    auto now = status();
    EXPECT_EQ(now["running"], true);
    EXPECT_EQ(now["port"], kFirstPort);
    EXPECT_EQ(now["error"], "Phones can't find this computer automatically: Invalid host name");
    EXPECT_EQ(mdns_.shut_down_count(), 1) << "the refused responder is released";
    EXPECT_TRUE(log_.lines().empty());

    // The exit's stop keeps the text; the next start with a working responder clears it.
    remote::stop_if_idle(*remote_);
    ASSERT_TRUE(freed(io_, kFirstPort));
    mdns_.fail_announce(std::nullopt);
    EXPECT_EQ(status()["error"], "Phones can't find this computer automatically: Invalid host name");
    EXPECT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    EXPECT_EQ(status()["error"], nullptr);
}

// The system's responder may refuse the record within the announcement or any time after it; the status
// shows the latest word.
TEST_F(RemoteServerTest, ARefusalAfterTheAnnouncementShowsUntilTheRecordIsPublished) {
    const std::string refused = "Phones can't find this computer automatically: Not permitted";
    // Unlike fail_announce, this lets the announcement itself go through and reports the refusal
    // separately, so the server runs with an error showing.
    mdns_.refuse("Not permitted");
    ASSERT_EQ(call("remote_set_enabled", {{"enabled", true}}).json, "null");
    auto now = status();
    EXPECT_EQ(now["running"], true);
    EXPECT_EQ(now["error"], refused);

    // No text means that the record is published, which clears the error; a text sets a new one,
    // even after a success.
    mdns_.tell(std::nullopt);
    EXPECT_EQ(status()["error"], nullptr);
    mdns_.tell("Local name collision");
    now = status();
    EXPECT_EQ(now["running"], true);
    EXPECT_EQ(now["error"], "Phones can't find this computer automatically: Local name collision");
    EXPECT_TRUE(log_.lines().empty()) << "the server's start did not fail";

    EXPECT_TRUE(call("remote_set_enabled", {{"enabled", false}}).ok);
    EXPECT_EQ(status()["error"], nullptr);
}

TEST_F(RemoteServerTest, SwitchingOffStopsDropsThePairingAndClearsTheError) {
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    ASSERT_TRUE(call("remote_pair_start").ok);
    // Set by hand because a good start leaves no error, and the test needs one to see it cleared.
    remote_->set_last_error("old");
    const auto reply = call("remote_set_enabled", {{"enabled", false}});
    EXPECT_EQ(reply.json, "null");
    EXPECT_EQ(setting("remote_enabled"), "0");
    EXPECT_FALSE(remote_->pairing->pending);
    EXPECT_EQ(mdns_.shut_down_count(), 1);
    const auto now = status();
    EXPECT_EQ(now["running"], false);
    EXPECT_EQ(now["error"], nullptr);
    // Polled because the command's reply can come before the accept loop has closed the listener.
    EXPECT_TRUE(freed(io_, kFirstPort)) << "the accept loop closed the listener";

    // While stopped, switching off still stores "0" and clears.
    remote_->set_last_error("again");
    // Set to "1" directly, so the "0" below must have been written by the call although no server
    // was running.
    ASSERT_TRUE(settings::set(*db_, "remote_enabled", "1", 3));
    EXPECT_EQ(call("remote_set_enabled", {{"enabled", false}}).json, "null");
    EXPECT_EQ(setting("remote_enabled"), "0");
    EXPECT_EQ(status()["error"], nullptr);
}

TEST_F(RemoteServerTest, ASettingThatCannotBeStoredIsADbErrorAndNothingElse) {
    // Without its table the setting can't be written, and that write comes before everything else
    // in a start.
    ASSERT_TRUE(db_->with([](db::Connection& c) { return c.exec("DROP TABLE settings"); }));
    const auto reply = call("remote_set_enabled", {{"enabled", true}});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, R"("db_error")");
    EXPECT_EQ(status()["running"], false);
    EXPECT_EQ(keys_.reads("remote-tls"), 0) << "no start was tried";
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(RemoteServerTest, TheExitStopsOnlyWhenTheLockIsFree) {
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    {
        // The inner block gives the lock back before the second stop. This same thread holds it
        // meanwhile, so a stop that waited for the lock would hang here instead of returning.
        auto held = remote_->server.try_lock();
        ASSERT_TRUE(held);
        remote::stop_if_idle(*remote_);
        EXPECT_TRUE((*held)->has_value()) << "a held lock means a start or stop is under way";
    }
    EXPECT_EQ(mdns_.shut_down_count(), 0);
    remote::stop_if_idle(*remote_);
    EXPECT_EQ(mdns_.shut_down_count(), 1);
    EXPECT_EQ(status()["running"], false);
    EXPECT_TRUE(freed(io_, kFirstPort));
}

// The component as the exit uses it: stop, then join within the bound.
class RemoteExitTest : public RemoteServerTest {
  protected:
    void SetUp() override {
        RemoteServerTest::SetUp();
        // Made after the base's set-up, since it takes the fixture's remote_. As a member of the
        // derived class it is also destroyed before the base's members.
        component_.emplace(remote_, true);
    }

    std::optional<remote::ServerComponent> component_;
    // Until the server lock is free (a start or stop under way has ended), within a guard against a hang.
    bool lock_free() {
        // 1000 tries with 10 ms between them, about ten seconds. The lock is only tested: it is
        // given back on return.
        for (int i = 0; i < 1000; ++i) {
            if (remote_->server.try_lock()) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

TEST_F(RemoteExitTest, QuitWhileAStartHoldsTheLockLeavesNoServerAndNoResponderBehind) {
    // The start waits for its identity on a locked keyring, holding the server lock, when the exit comes;
    // the user answers the keyring while the exit waits.
    keys_.hold();
    component_->start();
    // Makes sure the start is really inside the key store, with the lock held, when the stop
    // comes. Without this wait the stop could run before the start had begun, and the case would
    // test nothing.
    ASSERT_TRUE(keys_.wait_for_held_call());
    // Must return while the start still holds the lock, or this thread would never get to release
    // the key store.
    component_->stop();
    keys_.release();
    EXPECT_TRUE(component_->join(std::chrono::steady_clock::now() + 10s));

    // Whatever the start does after the exit's wait would outlive the provider, which goes next.
    ASSERT_TRUE(lock_free());
    // The counts are compared with each other because both endings are fine: the start gives up
    // before it makes a responder, 0 and 0, or makes one and shuts it down, 1 and 1.
    EXPECT_EQ(mdns_.made_count(), mdns_.shut_down_count()) << "a responder outlives the exit";
    EXPECT_FALSE(remote_->server.try_lock().value()->has_value()) << "a server runs after the exit";
    EXPECT_TRUE(freed(io_, kFirstPort));
}

TEST_F(RemoteExitTest, TheExitEndsAConnectionInItsHandshakeAndWaitsForEveryTask) {
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    const auto port = status()["port"].get<std::uint16_t>();
    // A peer that connects and says nothing: its connection would wait out the TLS step's deadline.
    boost::asio::ip::tcp::socket silent(io_);
    silent.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
    // connect() can return before the accept loop has taken the connection, so the second task is
    // waited for, up to about five seconds. Stopping earlier could miss the handshake this case is
    // about.
    for (int i = 0; i < 500 && remote_->tasks().running() < 2; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(remote_->tasks().running(), 2U) << "the accept loop and the connection";

    component_->stop();
    EXPECT_TRUE(component_->join(std::chrono::steady_clock::now() + 5s));
    EXPECT_EQ(remote_->tasks().running(), 0U);
    EXPECT_EQ(mdns_.shut_down_count(), 1);
    EXPECT_TRUE(freed(io_, kFirstPort));
}

}  // namespace
