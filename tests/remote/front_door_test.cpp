// A WebSocket client's way in: the upgrade, the first message, hello and pairing on a connection.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "remote/connection_fixture.h"
#include "remote/failing_random.h"

namespace remote_test {
namespace {

using test_support::Received;

class RemoteFrontDoor : public ConnectionTest {
  protected:
    // Expects the connection to end with this close code and reason.
    static void expect_close(const test_support::Phone& p, std::uint16_t code, const std::string& reason) {
        const auto end = p.wait_end();
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->kind, Received::Kind::closed) << end->text;
        EXPECT_EQ(end->code, code);
        EXPECT_EQ(end->text, reason);
    }
    void start_pairing(const std::string& code) {
        std::lock_guard lock(pairing_->mutex);
        pairing_->pending = remote::pairing::PendingPair{code, {}, clock_.monotonic_now() + 300s};
    }
    static std::string upgrade_request(const std::string& extra) {
        return "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
               "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
               extra + "\r\n";
    }
};

const std::string kCode = "0123456789abcdef0123456789abcdef";

TEST_F(RemoteFrontDoor, PingsBeforeHelloThenSession) {
    const auto device = seed_device();
    auto p = phone();
    ASSERT_TRUE(p->connect());
    ASSERT_TRUE(p->send_ping());
    ASSERT_TRUE(p->send_ping());
    ASSERT_TRUE(p->hello(device.token));
    ASSERT_TRUE(p->wait_texts(1));
    EXPECT_EQ(test_support::message_type(p->texts()[0]), "state");
    EXPECT_TRUE(wait_connected(1));
    EXPECT_TRUE(last_seen(device.id).has_value()) << "the session start writes last-seen";
}

TEST_F(RemoteFrontDoor, BadFirstMessagesClose4400) {
    const std::vector<std::pair<std::string, std::function<bool(test_support::Phone&)>>> cases{
        {"binary",
         [](test_support::Phone& p) { return p.send_binary("{\"type\":\"hello\",\"token\":\"x\"}"); }},
        {"silence", [](test_support::Phone&) { return true; }},
        {"not a ClientMsg", [](test_support::Phone& p) { return p.send_text(R"({"type":"ping"})"); }},
        {"not JSON", [](test_support::Phone& p) { return p.send_text("hello"); }},
        {"hello without token", [](test_support::Phone& p) { return p.send_text(R"({"type":"hello"})"); }},
    };
    for (const auto& [name, send] : cases) {
        SCOPED_TRACE(name);
        auto p = phone();
        ASSERT_TRUE(p->connect());
        ASSERT_TRUE(send(*p));
        expect_close(*p, 4400, "expected pair or hello");
        EXPECT_TRUE(p->texts().empty());
    }
    EXPECT_EQ(connected_->load(), 0u);
}

TEST_F(RemoteFrontDoor, UnknownOrRemovedTokenCloses4401WithoutMessage) {
    auto stranger = phone();
    ASSERT_TRUE(stranger->connect());
    ASSERT_TRUE(stranger->hello(std::string(64, 'a')));
    expect_close(*stranger, 4401, "unpaired");
    EXPECT_TRUE(stranger->texts().empty());

    const auto device = seed_device();
    ASSERT_TRUE(remote::pairing::delete_device(*db_, device.id).has_value());
    auto removed = phone();
    ASSERT_TRUE(removed->connect());
    ASSERT_TRUE(removed->hello(device.token));
    expect_close(*removed, 4401, "unpaired");
    EXPECT_TRUE(removed->texts().empty());
}

TEST_F(RemoteFrontDoor, LongUpgradeHeadAccepted) {
    const auto device = seed_device();
    auto p = phone();
    ASSERT_TRUE(p->connect(4'000));
    ASSERT_TRUE(p->hello(device.token));
    EXPECT_TRUE(p->wait_texts(1));
}

TEST_F(RemoteFrontDoor, InvalidUpgradeClosedWithoutResponse) {
    const std::string cases[] = {
        upgrade_request("").replace(0, 3, "POST"),
        "GET / HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",  // no Host
        "GET / HTTP/1.1\r\nHost: a\r\nConnection: keep-alive\r\nUpgrade: websocket\r\nSec-WebSocket-Version: "
        "13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: "
        "8\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: "
        "13\r\n\r\n",
        "GET / HTTP/1.0\r\nHost: a\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: "
        "13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
    };
    for (const auto& request : cases) {
        auto client = raw();
        ASSERT_TRUE(client.connect());
        ASSERT_TRUE(client.write(request));
        EXPECT_EQ(client.read_all(), "") << request;
        EXPECT_TRUE(client.closed());
    }
    // The same client code gets its 101 for a valid request.
    auto client = raw();
    ASSERT_TRUE(client.connect());
    ASSERT_TRUE(client.write(upgrade_request("")));
    EXPECT_TRUE(client.read_all(500ms).starts_with("HTTP/1.1 101"));
}

TEST_F(RemoteFrontDoor, PairingSucceedsThenState) {
    start_pairing(kCode);
    auto p = phone();
    ASSERT_TRUE(p->connect());
    ASSERT_TRUE(p->pair(kCode, std::string(70, 'x'), "android"));
    ASSERT_TRUE(p->wait_texts(2));
    const auto texts = p->texts();
    const auto paired = test_support::read_paired(texts[0]);
    ASSERT_TRUE(paired.has_value()) << texts[0];
    EXPECT_EQ(test_support::message_type(texts[1]), "state");

    const auto stored = devices();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, paired->device_id);
    EXPECT_EQ(stored[0].name, std::string(64, 'x'));
    EXPECT_EQ(stored[0].platform, "android");
    // The token the phone got opens a second connection; the code is used up.
    auto again = session(paired->token);
    EXPECT_TRUE(wait_connected(2));
    std::lock_guard lock(pairing_->mutex);
    EXPECT_FALSE(pairing_->pending.has_value());
}

TEST_F(RemoteFrontDoor, BadPairRequestsCountNoFailure) {
    start_pairing(kCode);
    for (const auto& [name, platform] :
         {std::pair<std::string, std::string>{"Phone", "iOS"}, {"   ", "ios"}}) {
        auto p = phone();
        ASSERT_TRUE(p->connect());
        ASSERT_TRUE(p->pair("wrong", name, platform));
        expect_close(*p, 4400, "bad pair request");
        EXPECT_TRUE(p->texts().empty());
    }
    std::lock_guard lock(pairing_->mutex);
    ASSERT_TRUE(pairing_->pending.has_value());
    EXPECT_TRUE(pairing_->pending->failures.empty());
}

TEST_F(RemoteFrontDoor, WrongCodesAnswerThenClose4403AndTheFifthCancels) {
    start_pairing(kCode);
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        auto p = phone();
        ASSERT_TRUE(p->connect());
        ASSERT_TRUE(p->pair(std::string(32, 'f'), "Phone", "ios"));
        expect_close(*p, 4403, "pair_invalid");
        EXPECT_EQ(p->texts(), (std::vector<std::string>{R"({"type":"error","code":"pair_invalid"})"}));
    }
    auto late = phone();
    ASSERT_TRUE(late->connect());
    ASSERT_TRUE(late->pair(kCode, "Phone", "ios"));
    expect_close(*late, 4403, "pair_expired");
    EXPECT_EQ(late->texts(), (std::vector<std::string>{R"({"type":"error","code":"pair_expired"})"}));
    EXPECT_TRUE(devices().empty());
}

TEST_F(RemoteFrontDoor, StoreFailureAnswersPairStoreFailed) {
    start_pairing(kCode);
    // The table refuses every insert.
    ASSERT_TRUE(db_->with([](db::Connection& c) { return c.exec("DROP TABLE remote_devices"); }).has_value());
    auto p = phone();
    ASSERT_TRUE(p->connect());
    ASSERT_TRUE(p->pair(kCode, "Phone", "ios"));
    expect_close(*p, 4403, "pair_store_failed");
    EXPECT_EQ(p->texts(), (std::vector<std::string>{R"({"type":"error","code":"pair_store_failed"})"}));
}

// The device's id is the first draw and its token the second: a failure of either is the store's failure,
// and the used-up code is not given back.
TEST_F(RemoteFrontDoor, AFailingRandomSourceAnswersPairStoreFailed) {
    for (const int good_draws : {0, 1}) {
        SCOPED_TRACE(good_draws);
        start_pairing(kCode);
        random_source_ = failing_after(good_draws);
        auto p = phone();
        ASSERT_TRUE(p->connect());
        ASSERT_TRUE(p->pair(kCode, "Phone", "ios"));
        expect_close(*p, 4403, "pair_store_failed");
        EXPECT_EQ(p->texts(), (std::vector<std::string>{R"({"type":"error","code":"pair_store_failed"})"}));
        std::lock_guard lock(pairing_->mutex);
        EXPECT_FALSE(pairing_->pending.has_value());
    }
    EXPECT_TRUE(devices().empty());
}

}  // namespace
}  // namespace remote_test
