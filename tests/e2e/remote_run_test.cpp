// The remote server in the real program, with its identity in a real keyring: switched on from the page, it
// listens with the stored identity, gives a pairing link, and after a restart starts by itself with the
// same identity. Runs in a private network where only loopback exists.
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "program_fixture.h"
#include "support/fake_tv.h"
#include "support/phone_sim.h"
#include "support/steam_launch_stand_in.h"
#include "support/tls_pin_client.h"

namespace {

using e2e::kCallLimit;
using e2e::kStartLimit;

class RemoteRun : public e2e::KeyringProgramTest {
  protected:
    void SetUp() override { KeyringProgramTest::SetUp(); }

    // The value of one query key of the pairing link.
    static std::string link_value(const std::string& url, const std::string& key) {
        const auto at = url.find("&" + key + "=");
        if (at == std::string::npos) {
            return {};
        }
        const auto start = at + key.size() + 2;
        return url.substr(start, url.find('&', start) - start);
    }

    // What a phone needs of a server switched on from the page: its port, and a new pairing link with the
    // certificate's fingerprint in it.
    struct Served {
        std::uint16_t port = 0;
        std::string url;
        std::string fingerprint;
    };
    std::optional<Served> switch_on(e2e::CdpClient& cdp) {
        if (const auto switched = resolved(cdp, "remote_set_enabled", {{"enabled", true}});
            switched != nullptr) {
            ADD_FAILURE() << "remote_set_enabled: " << switched.dump();
            return std::nullopt;
        }
        const auto status = resolved(cdp, "remote_status");
        const auto link = resolved(cdp, "remote_pair_start");
        if (!status["port"].is_number() || !link.is_object() || !link["url"].is_string()) {
            ADD_FAILURE() << status.dump() << " " << link.dump();
            return std::nullopt;
        }
        const std::string url = link["url"];
        return Served{status["port"].get<std::uint16_t>(), url, link_value(url, "f")};
    }
};

TEST_F(RemoteRun, SwitchedOnFromThePageItServesAndComesBackAfterARestart) {
    e2e::CdpClient cdp;
    auto first = start_attached(cdp, {"--background"}, "first.log");
    ASSERT_TRUE(first);

    EXPECT_EQ(resolved(cdp, "remote_status")["running"], false);
    EXPECT_EQ(resolved(cdp, "remote_set_enabled", {{"enabled", true}}), nullptr);
    const auto status = resolved(cdp, "remote_status");
    EXPECT_EQ(status["enabled"], true) << status.dump();
    EXPECT_EQ(status["running"], true) << status.dump();
    ASSERT_TRUE(status["port"].is_number()) << status.dump();
    EXPECT_EQ(status["addresses"], nlohmann::json::array()) << "only loopback here";
    const auto port = status["port"].get<std::uint16_t>();

    const auto link = resolved(cdp, "remote_pair_start");
    ASSERT_TRUE(link.is_object()) << link.dump();
    EXPECT_EQ(link["expiresIn"], 300);
    const std::string url = link["url"];
    EXPECT_TRUE(url.starts_with("lumenhaven-remote://pair?v=1&id=")) << url;
    EXPECT_EQ(link_value(url, "p"), std::to_string(port));
    const std::string fingerprint = link_value(url, "f");
    const std::string host_id = url.substr(url.find("id=") + 3, 36);
    ASSERT_EQ(fingerprint.size(), 64U) << url;
    const auto handshake = test_support::pinned_handshake(port, fingerprint);
    EXPECT_TRUE(handshake.completed) << handshake.error;

    first->signal(SIGTERM);
    EXPECT_EQ(first->wait(kStartLimit), std::optional<int>(0)) << first->log();

    // The stored switch starts the server by itself, with the same identity.
    auto second = start({"--background"}, "second.log");
    ASSERT_TRUE(second->started());
    e2e::CdpClient again;
    ASSERT_TRUE(attach(again, *second)) << second->log();
    nlohmann::json restarted;
    EXPECT_TRUE(e2e::eventually(
        [&] {
            restarted = resolved(again, "remote_status");
            return restarted.is_object() && restarted["running"] == true;
        },
        kCallLimit))
        << restarted.dump();
    const auto second_link = resolved(again, "remote_pair_start");
    ASSERT_TRUE(second_link.is_object());
    const std::string second_url = second_link["url"];
    EXPECT_EQ(link_value(second_url, "f"), fingerprint);
    EXPECT_EQ(second_url.substr(second_url.find("id=") + 3, 36), host_id);
    EXPECT_TRUE(
        test_support::pinned_handshake(restarted["port"].get<std::uint16_t>(), fingerprint).completed);
    second->signal(SIGTERM);
    EXPECT_EQ(second->wait(kStartLimit), std::optional<int>(0)) << second->log();
}

TEST_F(RemoteRun, PhonePairsWithTheLinkAndIsCutOffWhenRemoved) {
    e2e::CdpClient cdp;
    auto program = start_attached(cdp, {"--background"}, "program.log");
    ASSERT_TRUE(program);
    const auto served = switch_on(cdp);
    ASSERT_TRUE(served);
    const auto& [port, url, fingerprint] = *served;

    test_support::PhoneHub hub;
    test_support::Phone phone(hub, port, fingerprint);
    ASSERT_TRUE(phone.connect());
    ASSERT_TRUE(phone.pair(link_value(url, "c"), "Test phone", "android"));
    ASSERT_TRUE(phone.wait_texts(2, kCallLimit)) << program->log();
    const auto paired = test_support::read_paired(phone.texts()[0]);
    ASSERT_TRUE(paired.has_value()) << phone.texts()[0];
    EXPECT_EQ(test_support::message_type(phone.texts()[1]), "state");

    const auto listed = resolved(cdp, "remote_devices_list");
    ASSERT_TRUE(listed.is_array() && listed.size() == 1) << listed.dump();
    EXPECT_EQ(listed[0]["id"], paired->device_id);
    EXPECT_EQ(listed[0]["name"], "Test phone");

    test_support::RawTls tv(port, fingerprint);
    ASSERT_TRUE(tv.connect());
    ASSERT_TRUE(tv.write("GET /v1/tv/state HTTP/1.1\r\nAuthorization: Bearer " + paired->token + "\r\n\r\n"));
    EXPECT_TRUE(tv.read_all().starts_with("HTTP/1.1 200 OK\r\n"));

    EXPECT_EQ(resolved(cdp, "remote_device_remove", {{"id", paired->device_id}}), nullptr);
    const auto end = phone.wait_end(kCallLimit);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->code, 4401);
    EXPECT_EQ(end->text, "unpaired");
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait(kStartLimit), std::optional<int>(0)) << program->log();
}

// A game started by Steam's launch wrapper, here a stand-in whose command line carries the wrapper's marks,
// reaches a paired phone's state and the page's running-game command (the main road sees the page's chip).
// The program probes its user's processes; the run's own process namespace keeps other runs' games out of
// sight. When the program then ends, the phone still connected is told that the remote was turned off.
TEST_F(RemoteRun, AGameStartedBySteamReachesAPairedPhoneAndThePageAndTheExitClosesThePhone) {
    auto program = start({"--background"}, "program.log");
    ASSERT_TRUE(program->started());
    e2e::CdpClient cdp;
    ASSERT_TRUE(attach(cdp, *program)) << program->log();
    const auto served = switch_on(cdp);
    ASSERT_TRUE(served);
    const auto& [port, url, fingerprint] = *served;
    test_support::PhoneHub hub;
    test_support::Phone phone(hub, port, fingerprint);
    ASSERT_TRUE(phone.connect());
    ASSERT_TRUE(phone.pair(link_value(url, "c"), "Test phone", "android"));
    ASSERT_TRUE(phone.wait_texts(2, kCallLimit)) << program->log();

    test_support::SteamLaunchStandIn game(440);
    ASSERT_TRUE(game.started());

    const auto playing = [](const std::vector<test_support::Received>& received) {
        for (const auto& message : received) {
            if (message.kind != test_support::Received::Kind::text) {
                continue;
            }
            const auto json = nlohmann::json::parse(message.text, nullptr, false);
            if (json.is_object() && json.value("type", "") == "state" && json["nowPlaying"].is_object() &&
                json["nowPlaying"].value("source", "") == "steam" &&
                json["nowPlaying"].value("id", "") == "440") {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(phone.wait_until(playing, kCallLimit)) << program->log();
    EXPECT_EQ(resolved(cdp, "steam_running_app_get"), 440);

    EXPECT_TRUE(game.end().has_value());
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait(kStartLimit), std::optional<int>(0)) << program->log();
    const auto end = phone.wait_end(kCallLimit);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, test_support::Received::Kind::closed) << "the connection dropped without a close";
    EXPECT_EQ(end->code, 1001);
    EXPECT_EQ(end->text, "remote turned off");
}

// The test-bridge build of the program takes its televisions' network from the environment: the page finds
// the one television there, sends it the link with its own token, and a second send under the same name
// replaces the device and ends the session that the first token opened.
TEST_F(RemoteRun, FindsATelevisionThroughThePageAndReplacesItOnASecondSend) {
    program_ = LUMENHAVEN_E2E_BRIDGE_PROGRAM;
    ASSERT_EQ(setenv("LUMENHAVEN_TV_NETWORK", "127.0.7.20/24", 1), 0);
    const test_support::FakeTv tv(
        "127.0.7.21", 8060,
        test_support::answering(test_support::device_info("Den", "Living room", "3930X"),
                                test_support::apps_with_channel()));
    auto program = start({"--background"}, "program.log");
    unsetenv("LUMENHAVEN_TV_NETWORK");
    ASSERT_TRUE(program->started());
    e2e::CdpClient cdp;
    ASSERT_TRUE(attach(cdp, *program)) << program->log();
    const auto served = switch_on(cdp);
    ASSERT_TRUE(served);
    const auto& [port, url, fingerprint] = *served;

    const auto found = resolved(cdp, "remote_tvs_find");
    EXPECT_EQ(found, nlohmann::json::parse(
                         R"([{"ip":"127.0.7.21","name":"Den","model":"3930X","hasChannel":true}])"))
        << found.dump();

    EXPECT_EQ(resolved(cdp, "remote_tv_send", {{"ip", "127.0.7.21"}, {"name", "Den"}}), nullptr);
    const auto listed = resolved(cdp, "remote_devices_list");
    ASSERT_TRUE(listed.is_array() && listed.size() == 1) << listed.dump();
    EXPECT_EQ(listed[0]["name"], "Den");
    const auto launches = tv.launches();
    ASSERT_EQ(launches.size(), 1U);
    const std::string prefix = "/launch/dev?host=127.0.7.20&port=" + std::to_string(port) + "&token=";
    ASSERT_TRUE(launches[0].target.starts_with(prefix)) << launches[0].target;
    const std::string token = launches[0].target.substr(prefix.size(), 64);

    // The television's token opens a session; the replacement ends it.
    test_support::PhoneHub hub;
    test_support::Phone session(hub, port, fingerprint);
    ASSERT_TRUE(session.connect());
    ASSERT_TRUE(session.hello(token));
    ASSERT_TRUE(session.wait_texts(1, kCallLimit)) << program->log();
    EXPECT_EQ(test_support::message_type(session.texts()[0]), "state");

    EXPECT_EQ(resolved(cdp, "remote_tv_send", {{"ip", "127.0.7.21"}, {"name", "Den"}}), nullptr);
    const auto end = session.wait_end(kCallLimit);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->code, 4401);
    const auto replaced = resolved(cdp, "remote_devices_list");
    ASSERT_TRUE(replaced.is_array() && replaced.size() == 1) << replaced.dump();
    EXPECT_NE(replaced[0]["id"], listed[0]["id"]);
    EXPECT_EQ(tv.launches().size(), 2U);
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait(kStartLimit), std::optional<int>(0)) << program->log();
}

}  // namespace
