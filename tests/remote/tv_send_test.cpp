// remote_tv_send against fake televisions on 127.0.7.x inside a private network namespace
// (tests/remote/in-netns.sh), with a running server and an injected network list.
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/db.h"
#include "failing_random.h"
#include "network.h"
#include "remote/digest.h"
#include "remote/tv/tvs.h"
#include "server_fixture.h"
#include "support/fake_tv.h"

namespace {

using namespace std::chrono_literals;
using remote_test::in_private_network;
using remote_test::ip;
namespace tv = remote::tv;
using test_support::FakeTv;

// Sends the channel launch to fake televisions and checks the answer, the launch request and the
// device records it leaves. The base fixture supplies the running server and its database; this
// one adds a network list and a dispatcher for the television commands. send() makes the call and
// waits for its reply, and devices() reads the records afterwards. The server must be switched on
// first, since a send before that is refused.
class RemoteTvSendNetns : public remote_test::RemoteServerTest {
  protected:
    void SetUp() override {
        // Skipping before the base SetUp means that no server is started outside the private
        // network.
        if (!in_private_network()) {
            GTEST_SKIP() << "runs only inside tests/remote/in-netns.sh";
        }
        RemoteServerTest::SetUp();
        auto config = std::make_shared<tv::TvConfig>();
        config->networks = [] { return std::vector<tv::LocalNetwork>{{ip("127.0.7.20"), 24}}; };
        config->limit = 500ms;
        app_.states().manage(config);
        tv_dispatcher_.emplace(
            tv::commands(), app_, [](std::string_view, std::string_view) {}, runtime_.executor());
    }
    test_support::CallProbe::Reply send(const std::string& address, const std::string& name) {
        return test_support::call_and_wait(*tv_dispatcher_, "remote_tv_send",
                                           nlohmann::json{{"ip", address}, {"name", name}}.dump());
    }
    std::vector<remote::pairing::PairedDevice> devices() {
        // value() throws when the listing fails, so a failed read cannot pass for an empty list.
        return remote::pairing::list_devices(*db_).value();
    }

    std::optional<runtime::Dispatcher> tv_dispatcher_;
};

TEST_F(RemoteTvSendNetns, LaunchesWithAFreshTokenAndKeepsOneDevicePerName) {
    EXPECT_EQ(send("127.0.7.21", "Den").json, R"("remote_off")");
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    // Subscribed before any send, so that the removal announced by the last one is still in the
    // queue when it is read.
    auto events = remote_->events.subscribe();
    const FakeTv answering("127.0.7.21", tv::kControlPort, test_support::launching(200));
    const FakeTv no_channel("127.0.7.22", tv::kControlPort, test_support::launching(404));
    const FakeTv control_off("127.0.7.23", tv::kControlPort, test_support::launching(403));
    const FakeTv failing("127.0.7.24", tv::kControlPort, test_support::launching(500));

    // One address for each refusal. The text with a NUL is given its length, 10 + 1 + 8 = 19
    // bytes, so that the part after the NUL reaches the command. Nothing listens on 127.0.7.99.
    const struct {
        std::string address;
        const char* error;
    } refused[] = {
        {" 127.0.7.21", R"("tv_bad_address")"},
        {std::string("127.0.7.21\0anything", 19), R"("tv_bad_address")"},
        {"127.0.8.21", R"("tv_other_network")"},
        {"127.0.7.22", R"("tv_no_channel")"},
        {"127.0.7.23", R"("tv_control_off")"},
        {"127.0.7.24", R"("tv_launch_failed")"},
        {"127.0.7.99", R"("tv_unreachable")"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(send(r.address, "Den").json, r.error) << testing::PrintToString(r.address);
        // A refused launch must leave no paired device behind, even when the television was asked
        // and said no.
        EXPECT_TRUE(devices().empty()) << testing::PrintToString(r.address);
    }
    // The 404 answer was taken from one request, with no retry.
    EXPECT_EQ(no_channel.launches().size(), 1U);

    ASSERT_TRUE(send("127.0.7.21", "  Den  ").ok);
    auto listed = devices();
    ASSERT_EQ(listed.size(), 1U);
    // The spaces around the name are gone, so the later send of "Den" counts as the same name.
    EXPECT_EQ(listed[0].name, "Den");
    EXPECT_EQ(listed[0].platform, "roku");
    const auto launches = answering.launches();
    ASSERT_EQ(launches.size(), 1U);
    EXPECT_EQ(launches[0].method, "POST");
    EXPECT_EQ(launches[0].content_length, "0");
    EXPECT_TRUE(launches[0].body.empty());
    const std::string& target = launches[0].target;
    const std::string prefix =
        "/launch/dev?host=127.0.7.20&port=" + std::to_string(remote_test::kFirstPort) + "&token=";
    ASSERT_TRUE(target.starts_with(prefix)) << target;
    // The token is the 64 characters after the prefix; the name parameter follows it.
    const std::string token = target.substr(prefix.size(), 64);
    // The television's own token finds its own device.
    const remote::pairing::DeviceStore store(db_, clock_);
    // The lookup is by the token's SHA-256, so the token in the URL must belong to the record just
    // listed.
    EXPECT_EQ(store.find(remote::sha256_hex(token)), listed[0].id);
    EXPECT_NE(target.find("&name=Studio%27s-Mac.local"), std::string::npos) << target;

    // A second send to the same name replaces the first record and announces its removal.
    ASSERT_TRUE(send("127.0.7.21", "Den").ok);
    const auto replaced = devices();
    ASSERT_EQ(replaced.size(), 1U);
    // A new id shows that the record was replaced and not updated in place.
    EXPECT_NE(replaced[0].id, listed[0].id);
    std::vector<std::string> removed;
    while (auto event = events.try_receive()) {
        if (const auto* id = std::get_if<std::string>(&*event)) {
            removed.push_back(*id);
        }
    }
    // Searches for the id and does not compare the whole list, so other ids in the queue do no
    // harm.
    EXPECT_NE(std::find(removed.begin(), removed.end(), listed[0].id), removed.end());
}

// The id is drawn first and the token second: either failing answers "db_error" before the television
// hears of it.
TEST_F(RemoteTvSendNetns, AFailingRandomSourceAnswersDbErrorAndLaunchesNothing) {
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    const FakeTv answering("127.0.7.21", tv::kControlPort, test_support::launching(200));
    for (const int good_draws : {0, 1}) {
        // Swapped in after the server is switched on, so the failure falls on the send. With 0
        // good draws the id fails, with 1 the token.
        random_source_ = remote_test::failing_after(good_draws);
        EXPECT_EQ(send("127.0.7.21", "Den").json, R"("db_error")") << good_draws;
    }
    EXPECT_TRUE(devices().empty());
    EXPECT_TRUE(answering.launches().empty());
}

}  // namespace
