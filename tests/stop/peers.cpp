/*
 * Builds the shared state that a row's accept loop or connection runs on, with a real TLS context
 * and device store but a fake app and clock. The constructor keeps the sending end of each watch
 * in a member and puts the receiving end into one immutable bundle, which deps() shares. A test
 * client then connects with fingerprint() and, to get past the hello, a token from seed_device().
 */
#include "peers.h"

#include <gtest/gtest.h>

#include "remote/connection_fixture.h"
#include "remote/digest.h"
#include "remote/identity.h"
#include "remote/pairing/devices.h"
#include "remote/pairing/random.h"
#include "remote/server/tls.h"
#include "runtime/crypto/random.h"
#include "support/temp_home.h"

namespace stop_test {

using namespace std::chrono_literals;

namespace {

template <class T>
runtime::WatchReceiver<T> watch(const boost::asio::any_io_executor& executor, T initial,
                                std::optional<runtime::WatchSender<T>>& sender) {
    auto [tx, rx] = runtime::make_watch<T>(executor, std::move(initial));
    sender.emplace(std::move(tx));
    // The explicit move is needed: a structured binding is not moved implicitly on return.
    return std::move(rx);
}

}  // namespace

RemoteServer::RemoteServer(const boost::asio::any_io_executor& executor, std::shared_ptr<db::Db> db,
                           std::chrono::milliseconds far)
    : db_(std::move(db)) {
    app_.states().manage(db_);
    auto tls = remote::server::make_tls_context(remote_test::test_identity());
    // EXPECT, because ASSERT returns from its function and cannot be used in a constructor; on
    // failure the bundle gets a null context.
    EXPECT_TRUE(tls.has_value());
    remote::ConnectionOptions options;
    // The rows pass 30 s against a join bound of 3 s, so a wait that ends in time was ended by the
    // stop, not by its deadline.
    options.step_deadline = far;
    options.first_message_deadline = far;
    options.ping_period = far;
    options.close_bound = far;
    options.unix_ms = [] { return std::int64_t{1'700'000'000'000}; };
    // Nobody takes media commands, as in this build's server.
    auto media_commands = std::make_shared<runtime::Channel<remote::MediaCommand>>(executor, 1);
    media_commands->close();
    // The bundle holds plain pointers to app_ and clock_, so whoever keeps a copy of deps() must
    // finish before this object is destroyed.
    deps_ = std::make_shared<const remote::RemoteServerDeps>(remote::RemoteServerDeps{
        "host-1", "Studio", tls.value_or(nullptr),
        std::make_shared<const remote::pairing::DeviceStore>(db_, clock_),
        std::make_shared<remote::pairing::PairingSlot>(), watch(executor, {}, now_playing_),
        watch(executor, remote::RemoteLightingState{}, lighting_), watch(executor, {}, media_),
        watch(executor, {}, art_), watch(executor, {}, achievements_), std::move(media_commands),
        runtime::make_broadcast<std::string>(executor, remote::kEventCapacity).first,
        std::make_shared<std::atomic<std::uint64_t>>(0), watch(executor, false, shutdown_),
        std::make_shared<remote::Touches>(), &app_, &clock_, std::move(options)});
}

const std::string& RemoteServer::fingerprint() const {
    // The same identity that the constructor gave the TLS context, so a client that checks it
    // accepts this server.
    return remote_test::test_identity().fingerprint;
}

std::string RemoteServer::seed_device() {
    const std::string token = remote::pairing::random_hex(32).value();
    const remote::pairing::PairedDevice device{runtime::new_uuid_v4().value(), "Phone", "ios",
                                               clock_.unix_now(), std::nullopt};
    // Only the token's digest is stored; the caller gets the one plain copy. Each call adds
    // another device under a new id.
    EXPECT_TRUE(remote::pairing::insert_device(*db_, device, remote::sha256_hex(token)).has_value());
    return token;
}

}  // namespace stop_test
