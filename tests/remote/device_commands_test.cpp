#include <chrono>
#include <string>

#include "db/db.h"
#include "failing_random.h"
#include "remote/digest.h"
#include "remote/identity.h"
#include "remote/pairing/devices.h"
#include "server_fixture.h"

namespace {

using namespace std::chrono_literals;
using remote_test::RemoteServerTest;

TEST_F(RemoteServerTest, PairStartNeedsARunningServerAndGivesALinkToIt) {
    EXPECT_EQ(call("remote_pair_start").json, R"("remote_off")");
    EXPECT_FALSE(remote_->pairing->pending);

    ASSERT_TRUE(settings::set(*db_, "machine_name", "Ana's Mac é", 1));
    interfaces_.clear();
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    const auto reply = call("remote_pair_start");
    ASSERT_TRUE(reply.ok) << reply.json;
    const auto link = nlohmann::json::parse(reply.json);
    EXPECT_EQ(link["expiresIn"], 300);
    const auto stored = remote::parse_stored_identity(keys_.item("remote-tls").value_or(""));
    ASSERT_TRUE(stored);
    ASSERT_TRUE(remote_->pairing->pending);
    const auto code = remote_->pairing->pending->code;
    EXPECT_EQ(link["url"], "lumenhaven-remote://pair?v=1&id=" + stored->host_id +
                               "&n=Ana%27s%20Mac%20%C3%A9&a=&p=" + std::to_string(remote_test::kFirstPort) +
                               "&f=" + remote::identity_from_pem(*stored)->fingerprint + "&c=" + code);
    EXPECT_EQ(remote_->pairing->pending->expires_at, clock_.monotonic_now() + 300s);

    // A new start replaces the code; cancelling drops it, running or not.
    ASSERT_TRUE(call("remote_pair_start").ok);
    EXPECT_NE(remote_->pairing->pending->code, code);
    EXPECT_EQ(call("remote_pair_cancel").json, "null");
    EXPECT_FALSE(remote_->pairing->pending);
    EXPECT_EQ(call("remote_pair_cancel").json, "null");
}

remote::pairing::PairedDevice device(std::string id, std::int64_t paired_at,
                                     std::optional<std::int64_t> seen) {
    return remote::pairing::PairedDevice{std::move(id), "Phone " + std::to_string(paired_at), "ios",
                                         paired_at, seen};
}

TEST_F(RemoteServerTest, DevicesAreListedOldestFirstWithoutTheirHashes) {
    ASSERT_TRUE(remote::pairing::insert_device(*db_, device("b", 300, 400), "hash-b"));
    ASSERT_TRUE(remote::pairing::insert_device(*db_, device("a", 100, std::nullopt), "hash-a"));
    ASSERT_TRUE(remote::pairing::insert_device(*db_, device("c", 200, std::nullopt), "hash-c"));
    EXPECT_FALSE(remote::pairing::insert_device(*db_, device("d", 500, std::nullopt), "hash-a"))
        << "a token hash is unique";
    const auto reply = call("remote_devices_list");
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.json,
              R"([{"id":"a","name":"Phone 100","platform":"ios","pairedAt":100,"lastSeenAt":null},)"
              R"({"id":"c","name":"Phone 200","platform":"ios","pairedAt":200,"lastSeenAt":null},)"
              R"({"id":"b","name":"Phone 300","platform":"ios","pairedAt":300,"lastSeenAt":400}])");
}

TEST_F(RemoteServerTest, TheDeviceStoreFindsAndTouchesByTokenHash) {
    const remote::pairing::DeviceStore store(db_, clock_);
    ASSERT_TRUE(store.insert(device("a", 100, std::nullopt), "h1"));
    const auto duplicate = store.insert(device("a", 101, std::nullopt), "h2");
    ASSERT_FALSE(duplicate);
    EXPECT_TRUE(duplicate.error().starts_with("sqlite: ")) << duplicate.error();
    EXPECT_EQ(store.find("h1"), "a");
    EXPECT_EQ(store.find("h2"), std::nullopt);
    store.touch("a");
    EXPECT_EQ(remote::pairing::list_devices(*db_)->at(0).last_seen_at, test_support::DbFixture::kStart);
}

TEST_F(RemoteServerTest, AnIssuedTokenIsStoredOnlyAsItsHash) {
    const remote::pairing::DeviceStore store(db_, clock_);
    const auto issued = store.issue("Phone", "ios");
    ASSERT_TRUE(issued);
    EXPECT_EQ(issued->token.size(), 64U);
    EXPECT_EQ(store.find(remote::sha256_hex(issued->token)), issued->device_id);
    EXPECT_EQ(store.find(issued->token), std::nullopt);
    EXPECT_EQ(remote::pairing::list_devices(*db_),
              (std::vector<remote::pairing::PairedDevice>{
                  {issued->device_id, "Phone", "ios", test_support::DbFixture::kStart, std::nullopt}}));

    // A device that cannot be stored gets no token.
    EXPECT_FALSE(remote::pairing::DeviceStore(nullptr, clock_).issue("Phone", "ios"));
    ASSERT_TRUE(db_->with([](db::Connection& c) { return c.exec("DROP TABLE remote_devices"); }));
    EXPECT_FALSE(store.issue("Phone", "ios"));
}

// The id is the first draw and the token the second; either failing pairs nothing.
TEST_F(RemoteServerTest, AFailingRandomSourceIssuesNoDevice) {
    for (const int good_draws : {0, 1}) {
        const remote::pairing::DeviceStore store(db_, clock_, remote_test::failing_after(good_draws));
        EXPECT_FALSE(store.issue("Phone", "ios")) << good_draws;
    }
    EXPECT_EQ(remote::pairing::list_devices(*db_)->size(), 0U);
}

TEST_F(RemoteServerTest, APairStartWithoutACodeAnswersItsErrorAndKeepsThePendingPairing) {
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    ASSERT_TRUE(call("remote_pair_start").ok);
    const auto code = remote_->pairing->pending->code;
    random_source_ = remote_test::failing_after(0);
    EXPECT_EQ(call("remote_pair_start").json, R"("pair_code_failed")");
    ASSERT_TRUE(remote_->pairing->pending);
    EXPECT_EQ(remote_->pairing->pending->code, code);
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(RemoteServerTest, RemovingADevicePublishesItsIdEvenWhenNoRowMatched) {
    ASSERT_TRUE(remote::pairing::insert_device(*db_, device("a", 100, std::nullopt), "h1"));
    auto events = remote_->events.subscribe();
    EXPECT_EQ(call("remote_device_remove", {{"id", "a"}}).json, "null");
    EXPECT_EQ(call("remote_device_remove", {{"id", "nobody"}}).json, "null");
    EXPECT_EQ(call("remote_devices_list").json, "[]");
    for (const std::string expected : {"a", "nobody"}) {
        auto event = events.try_receive();
        ASSERT_TRUE(event);
        ASSERT_EQ(event->index(), 0U);
        EXPECT_EQ(std::get<0>(*event), expected);
    }
}

TEST_F(RemoteServerTest, ABrokenDeviceTableIsADbErrorForListAndRemove) {
    ASSERT_TRUE(db_->with([](db::Connection& c) { return c.exec("DROP TABLE remote_devices"); }));
    auto events = remote_->events.subscribe();
    EXPECT_EQ(call("remote_devices_list").json, R"("db_error")");
    EXPECT_EQ(call("remote_device_remove", {{"id", "a"}}).json, R"("db_error")");
    EXPECT_FALSE(events.try_receive()) << "a failed removal publishes nothing";
    EXPECT_TRUE(log_.lines().empty());
}

}  // namespace
