// Paired phones when the server stops, switched off from the page or at the program's exit: each phone is
// told that the remote was turned off, and every task of the server ends by itself once they are told, so
// the exit cancels nothing that still had a close to send.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "remote/digest.h"
#include "remote/identity.h"
#include "remote/pairing/devices.h"
#include "remote/pairing/random.h"
#include "remote/server_component.h"
#include "runtime/crypto/random.h"
#include "server_fixture.h"
#include "support/phone_sim.h"

namespace {

using namespace std::chrono_literals;
using remote_test::RemoteServerTest;

class RemoteStopClose : public RemoteServerTest {
  protected:
    // The token of a newly stored device.
    std::string seed_device(const std::string& name) {
        const std::string token = remote::pairing::random_hex(32).value();
        const remote::pairing::PairedDevice device{runtime::new_uuid_v4().value(), name, "ios",
                                                   DbFixture::kStart, std::nullopt};
        EXPECT_TRUE(remote::pairing::insert_device(*db_, device, remote::sha256_hex(token)).has_value());
        return token;
    }
    // The fingerprint of the identity that the running server serves.
    std::string fingerprint() {
        const auto stored = remote::parse_stored_identity(keys_.item("remote-tls").value_or(""));
        const auto identity = stored ? remote::identity_from_pem(*stored) : std::nullopt;
        return identity ? identity->fingerprint : std::string();
    }
    // Two phones in sessions on the running server.
    std::vector<std::unique_ptr<test_support::Phone>> connect_phones(test_support::PhoneHub& hub) {
        const auto port = status()["port"].get<std::uint16_t>();
        std::vector<std::unique_ptr<test_support::Phone>> phones;
        for (const char* name : {"Phone", "Tablet"}) {
            const std::string token = seed_device(name);
            auto phone = std::make_unique<test_support::Phone>(hub, port, fingerprint());
            EXPECT_TRUE(phone->connect());
            EXPECT_TRUE(phone->hello(token));
            EXPECT_TRUE(phone->wait_texts(1)) << "the first state";
            phones.push_back(std::move(phone));
        }
        return phones;
    }
};

TEST_F(RemoteStopClose, EveryPhoneIsToldAndEveryTaskEndsWithoutBeingCancelled) {
    // Each way of stopping raises the shutdown and returns without cancelling the server's tasks.
    std::optional<remote::ServerComponent> component;
    const std::vector<std::pair<std::string, std::function<void()>>> ways{
        {"switched off from the page",
         [&] {
             EXPECT_TRUE(call("remote_set_enabled", {{"enabled", false}}).ok);
         }},
        {"the program's exit",
         [&] {
             component.emplace(remote_, false);
             component->stop();
         }},
    };
    for (const auto& [way, stop] : ways) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
        test_support::PhoneHub hub;
        const auto phones = connect_phones(hub);
        ASSERT_EQ(remote_->connected->load(), 2U);

        stop();
        for (const auto& phone : phones) {
            const auto end = phone->wait_end();
            ASSERT_TRUE(end.has_value());
            EXPECT_EQ(end->kind, test_support::Received::Kind::closed)
                << "the connection dropped without a close";
            EXPECT_EQ(end->code, 1001);
            EXPECT_EQ(end->text, "remote turned off");
        }
        // A connection whose session has closed does not linger until a cancel.
        EXPECT_TRUE(remote_->tasks().join(std::chrono::steady_clock::now() + 5s))
            << remote_->tasks().running() << " tasks still running";
        EXPECT_EQ(remote_->connected->load(), 0U);
    }
    ASSERT_TRUE(component);
    EXPECT_TRUE(component->join(std::chrono::steady_clock::now() + 5s));
    EXPECT_EQ(mdns_.made_count(), mdns_.shut_down_count());
}

}  // namespace
