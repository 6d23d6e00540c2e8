// The real responder, seen by a raw query client on loopback inside a private network namespace.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include <gtest/gtest.h>

#include "network.h"
#include "platform/mdns.h"
#include "support/mdns_query.h"

namespace {

using namespace std::chrono_literals;
using remote_test::in_private_network;

TEST(RemoteMdnsNetns, AQueryClientSeesTheServiceRecords) {
    if (!in_private_network()) {
        GTEST_SKIP() << "runs only inside tests/remote/in-netns.sh";
    }
    // Declared before the provider because the log callback holds a reference to it: locals end in
    // reverse order, so an early return from a failed ASSERT still ends the provider first.
    std::vector<std::string> logged;
    auto provider =
        platform::system_mdns({{}, {"lo"}}, [&logged](std::string_view text) { logged.emplace_back(text); });
    auto responder = provider->make_responder();
    ASSERT_TRUE(responder) << responder.error();
    platform::MdnsService service{"_lumenhaven._tcp.local.",
                                  "Studio's Mac.home",
                                  "studio-s-mac-local.local.",
                                  47630,
                                  {{"id", "host-1"}, {"v", "1"}}};
    // The clock starts before announce, so the printed figure covers the announcing call as well
    // as the wait for the records.
    const auto started = std::chrono::steady_clock::now();
    const auto announced = (*responder)->announce(service);
    ASSERT_TRUE(announced) << announced.error();

    std::string error;
    const auto seen = test_support::query_mdns("_lumenhaven._tcp.local", 15s, &error);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(seen) << error;
    // A query can succeed and still carry no SRV port, so this stops the test before the port is
    // dereferenced below.
    ASSERT_TRUE(seen->srv_port) << "no SRV record within 15 s";
    // A figure for the closing note, not a check.
    std::cout << "[figure] start to SRV seen: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms\n";
    // The record names come back without the trailing dot that the service was announced with.
    EXPECT_NE(std::find(seen->ptr.begin(), seen->ptr.end(), "Studio's Mac.home._lumenhaven._tcp.local"),
              seen->ptr.end());
    EXPECT_EQ(*seen->srv_port, 47630);
    EXPECT_EQ(seen->srv_target, "studio-s-mac-local.local");
    EXPECT_NE(std::find(seen->txt.begin(), seen->txt.end(), "id=host-1"), seen->txt.end());
    EXPECT_NE(std::find(seen->txt.begin(), seen->txt.end(), "v=1"), seen->txt.end());
    EXPECT_NE(std::find(seen->addresses.begin(), seen->addresses.end(), "127.0.0.1"), seen->addresses.end());

    (*responder)->shut_down();
    // The responder ends before the provider that made it, and the log is checked only after both,
    // so a message written while they shut down fails the test too.
    responder->reset();
    provider.reset();
    EXPECT_TRUE(logged.empty()) << logged.front();
}

TEST(RemoteMdnsNetns, AnInvalidRecordIsRefusedWithTheRespondersText) {
    auto provider = platform::system_mdns({{}, {"lo"}}, {});
    auto responder = provider->make_responder();
    ASSERT_TRUE(responder) << responder.error();
    // A DNS label holds at most 63 bytes, so 64 is the shortest name that is too long; the other
    // fields are kept plain so that the name decides the refusal.
    platform::MdnsService service{"_lumenhaven._tcp.local.", std::string(64, 'x'), "h.local.", 1, {}};
    const auto announced = (*responder)->announce(service);
    ASSERT_FALSE(announced);
    EXPECT_EQ(announced.error(), "Invalid service name");
}

}  // namespace
