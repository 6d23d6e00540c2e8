#pragma once
// A remote server's accept loop on 127.0.0.1 (a port of the system's choosing) over a fresh database, with
// the test holding the senders of every watch and of the event broadcast, a fake clock, and shortened
// deadlines. Phones and raw TLS clients from support/phone_sim.h talk to it.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "db/db.h"
#include "remote/digest.h"
#include "remote/identity.h"
#include "remote/pairing/devices.h"
#include "remote/pairing/random.h"
#include "remote/remote.h"
#include "remote/server/accept.h"
#include "remote/server/tls.h"
#include "runtime/async/async.h"
#include "runtime/async/task_group.h"
#include "runtime/crypto/random.h"
#include "support/db_fixture.h"
#include "support/fake_app.h"
#include "support/phone_sim.h"
#include "support/test_objects.h"

namespace remote_test {

using namespace std::chrono_literals;

// One generated identity for the whole binary: key generation is the slow part of a fixture.
inline const remote::RemoteIdentity& test_identity() {
    static const remote::RemoteIdentity identity = [] {
        auto stored = remote::generate_identity();
        EXPECT_TRUE(stored.has_value());
        auto parsed = remote::identity_from_pem(*stored);
        EXPECT_TRUE(parsed.has_value());
        return *parsed;
    }();
    return identity;
}

// A watch whose sender the test holds (and may drop to close it) and the receiver the server copies.
template <class T>
struct WatchPair {
    WatchPair(const boost::asio::any_io_executor& executor, T initial)
        : WatchPair(runtime::make_watch<T>(executor, std::move(initial))) {}
    std::optional<runtime::WatchSender<T>> tx;
    runtime::WatchReceiver<T> rx;

  private:
    explicit WatchPair(std::pair<runtime::WatchSender<T>, runtime::WatchReceiver<T>> made)
        : tx(std::move(made.first)), rx(std::move(made.second)) {}
};

class ConnectionTest : public test_support::DbFixture {
  protected:
    void SetUp() override {
        DbFixture::SetUp();
        app_.states().manage(db_);
        options_.step_deadline = 2s;
        options_.first_message_deadline = 400ms;
        options_.ping_period = 300ms;
        options_.close_bound = 300ms;
        options_.unix_ms = [this] { return now_ms_.load(); };
        configure(options_);
        start();
    }
    void TearDown() override {
        shutdown_.tx->send_replace(true);
        runtime_.stop();
        runtime_.join();
        runtime_.shutdown();
    }

    // Lets a test change the options before the server starts.
    virtual void configure(remote::ConnectionOptions&) {}

    void start() {
        auto tls = remote::server::make_tls_context(test_identity());
        ASSERT_TRUE(tls.has_value());
        const auto executor = runtime_.executor();
        ctx_ = std::make_shared<const remote::RemoteServerDeps>(remote::RemoteServerDeps{
            "host-1", "Studio", *tls,
            std::make_shared<const remote::pairing::DeviceStore>(
                db_, clock_, [this](std::span<std::uint8_t> out) { return random_source_(out); }),
            pairing_, now_playing_.rx, lighting_.rx, media_.rx, art_.rx, achievements_.rx, media_commands_,
            events_, connected_, shutdown_.rx, std::make_shared<remote::Touches>(), &app_, &clock_,
            options_});
        using boost::asio::ip::tcp;
        tcp::acceptor listener(executor, tcp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), 0));
        port_ = listener.local_endpoint().port();
        ASSERT_TRUE(tasks_.spawn(remote::server::accept_loop(std::move(listener), ctx_, tasks_)));
    }

    // A stored device and its token.
    struct Seeded {
        std::string id;
        std::string token;
    };
    Seeded seed_device(const std::string& name = "Phone") {
        Seeded seeded{runtime::new_uuid_v4().value(), remote::pairing::random_hex(32).value()};
        const remote::pairing::PairedDevice device{seeded.id, name, "ios", DbFixture::kStart, std::nullopt};
        EXPECT_TRUE(
            remote::pairing::insert_device(*db_, device, remote::sha256_hex(seeded.token)).has_value());
        return seeded;
    }
    std::vector<remote::pairing::PairedDevice> devices() {
        return remote::pairing::list_devices(*db_).value();
    }
    std::optional<std::int64_t> last_seen(const std::string& id) {
        for (const auto& device : devices()) {
            if (device.id == id) {
                return device.last_seen_at;
            }
        }
        return std::nullopt;
    }

    std::unique_ptr<test_support::Phone> phone() {
        return std::make_unique<test_support::Phone>(hub_, port_, test_identity().fingerprint);
    }
    // A connected phone that said hello with `token` and got its first "state".
    std::unique_ptr<test_support::Phone> session(const std::string& token) {
        auto p = phone();
        EXPECT_TRUE(p->connect());
        EXPECT_TRUE(p->hello(token));
        EXPECT_TRUE(p->wait_texts(1));
        return p;
    }
    // Returns once the session has finished the pass it is in: requests are answered only between passes.
    static void between_passes(test_support::Phone& p) {
        EXPECT_TRUE(p.send_text(R"({"type":"ping","t":1})"));
        EXPECT_TRUE(p.wait_until([](const std::vector<test_support::Received>& log) {
            return std::any_of(log.begin(), log.end(), [](const test_support::Received& m) {
                return test_support::message_type(m.text) == "pong";
            });
        }));
    }
    test_support::RawTls raw() { return test_support::RawTls(port_, test_identity().fingerprint); }

    // Waits for the count of paired sessions.
    bool wait_connected(std::uint64_t count, std::chrono::milliseconds timeout = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (connected_->load() != count) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    runtime::Runtime runtime_{test_support::small_runtime()};
    // The accept loop and its connections.
    runtime::TaskGroup tasks_{runtime_};
    test_support::FakeApp app_;
    remote::ConnectionOptions options_;
    // What the device store draws ids and tokens from; a test may replace it at any point.
    runtime::RandomSource random_source_ = runtime::fill_random;
    std::atomic<std::int64_t> now_ms_{1'700'000'000'000};
    std::shared_ptr<remote::pairing::PairingSlot> pairing_ = std::make_shared<remote::pairing::PairingSlot>();
    std::shared_ptr<std::atomic<std::uint64_t>> connected_ = std::make_shared<std::atomic<std::uint64_t>>(0);

    WatchPair<std::optional<remote::NowPlaying>> now_playing_{runtime_.executor(), std::nullopt};
    WatchPair<remote::RemoteLightingState> lighting_{runtime_.executor(), remote::RemoteLightingState{}};
    WatchPair<std::optional<remote::MediaState>> media_{runtime_.executor(), std::nullopt};
    WatchPair<std::optional<remote::MediaArt>> art_{runtime_.executor(), std::nullopt};
    WatchPair<std::vector<remote::Achievement>> achievements_{runtime_.executor(), {}};
    WatchPair<bool> shutdown_{runtime_.executor(), false};
    runtime::BroadcastSender<std::string> events_{
        runtime::make_broadcast<std::string>(runtime_.executor(), remote::kEventCapacity).first};
    // As in this build's server: nobody takes media commands.
    std::shared_ptr<runtime::Channel<remote::MediaCommand>> media_commands_ = [this] {
        auto channel = std::make_shared<runtime::Channel<remote::MediaCommand>>(runtime_.executor(), 64);
        channel->close();
        return channel;
    }();

    std::shared_ptr<const remote::RemoteServerDeps> ctx_;
    std::uint16_t port_ = 0;
    test_support::PhoneHub hub_;
};

}  // namespace remote_test
