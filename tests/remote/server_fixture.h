#pragma once
// A managed Remote over a fresh database, an in-memory key store and a fake responder, listening on
// 127.0.0.1 in the production port range (the tests of this folder hold a CTest lock on it), with the
// page's remote commands behind a real dispatcher.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "remote/commands.h"
#include "remote/remote.h"
#include "runtime/async/async.h"
#include "runtime/command/dispatcher.h"
#include "runtime/crypto/random.h"
#include "settings/store.h"
#include "support/db_fixture.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/fake_mdns.h"
#include "support/fake_secret_store.h"
#include "support/test_objects.h"

namespace remote_test {

// The tests' own range of ten ports (the program's starts at 47630). It lies below the machine's ephemeral
// ports (32768 and up), so no connection of a test running beside these can hold one of them.
inline constexpr std::uint16_t kFirstPort = 27630;
inline constexpr std::uint16_t kLastPort = 27639;

// A listener of the test's own on 127.0.0.1:`port`, or none when another listener has the port.
inline std::unique_ptr<boost::asio::ip::tcp::acceptor> occupy(boost::asio::io_context& io,
                                                              std::uint16_t port) {
    using boost::asio::ip::tcp;
    auto acceptor = std::make_unique<tcp::acceptor>(io);
    boost::system::error_code error;
    acceptor->open(tcp::v4(), error);
    // Reuse as the server does: connections of earlier tests in TIME_WAIT do not hold the port, a listener
    // does.
    if (!error) {
        acceptor->set_option(tcp::acceptor::reuse_address(true), error);
    }
    if (!error) {
        acceptor->bind(tcp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), port), error);
    }
    if (!error) {
        acceptor->listen(16, error);
    }
    return error ? nullptr : std::move(acceptor);
}

// The first port of the program's own range that nothing holds now, for tests of the program's start-up.
// Tests of other binaries running beside these take ephemeral ports, which can fall inside that range.
inline std::optional<std::uint16_t> first_free_program_port(boost::asio::io_context& io) {
    const remote::ListenOptions program;
    for (std::uint16_t port = program.first_port; port <= program.last_port; ++port) {
        if (occupy(io, port)) {
            return port;
        }
    }
    return std::nullopt;
}

class RemoteServerTest : public test_support::DbFixture {
  protected:
    void SetUp() override {
        DbFixture::SetUp();
        app_.states().manage(db_);
        remote_ = std::make_shared<remote::Remote>(deps());
        app_.states().manage(remote_);
        dispatcher_.emplace(
            remote::commands(), app_,
            [this](std::string_view code, std::string_view module) { log_(code, module); },
            runtime_.executor());
    }
    void TearDown() override {
        // Tasks of a running server use the fixture's members: end them before those go.
        runtime_.stop();
        runtime_.join();
        runtime_.shutdown();
    }

    remote::RemoteDeps deps() {
        return remote::RemoteDeps{
            app_,
            runtime_,
            keys_.store,
            [this](std::string_view code, std::string_view module) { log_(code, module); },
            *mdns_provider_,
            clock_,
            remote::ListenOptions{"127.0.0.1", kFirstPort, kLastPort},
            [this] { return host_name_; },
            [this] { return interfaces_; },
            {},
            // Through the member, so that a test can make the source fail at any point.
            [this](std::span<std::uint8_t> out) { return random_source_(out); },
        };
    }

    test_support::CallProbe::Reply call(const std::string& name,
                                        const nlohmann::json& args = nlohmann::json::object()) {
        return test_support::call_and_wait(*dispatcher_, name, args.dump());
    }
    nlohmann::json status() { return nlohmann::json::parse(call("remote_status").json); }
    std::optional<std::string> setting(const std::string& key) {
        return settings::get(*db_, key).value_or(std::nullopt);
    }

    runtime::Runtime runtime_{test_support::small_runtime()};
    test_support::FakeApp app_;
    test_support::MemoryKeys keys_;
    test_support::RecordLog log_;
    test_support::FakeMdns mdns_;
    // What the server announces through: the fake unless a fixture sets the system's before SetUp.
    platform::MdnsProvider* mdns_provider_ = &mdns_;
    std::string host_name_ = "Studio's-Mac.local";
    std::vector<platform::Ipv4Interface> interfaces_{{"en0", 0xC0A80109, 24, false},
                                                     {"en1", 0x0A000002, 8, false}};
    runtime::RandomSource random_source_ = runtime::fill_random;
    std::shared_ptr<remote::Remote> remote_;
    std::optional<runtime::Dispatcher> dispatcher_;
    boost::asio::io_context io_;
};

}  // namespace remote_test
