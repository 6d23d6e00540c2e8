#include "platform/net_interfaces.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::InterfaceEntry;

// One computer's list as getifaddrs gives it: each interface once for its link and once per address.
TEST(NetInterfaces, AnnouncementsGoWhereAPhoneCanBe) {
    const std::vector<InterfaceEntry> entries{
        // index, up, multicast, loopback, IP address
        {7, true, true, false, false},  // a bridge: its link,
        {7, true, true, false, true},   // an IPv4 address
        {7, true, true, false, true},   // and an IPv6 one: listed once
        {1, true, false, true, true},   // loopback
        {1, true, true, true, true},    // loopback, even where it says multicast
        {3, false, true, false, true},  // down
        {4, true, false, false, true},  // no multicast (a WireGuard tunnel)
        {5, true, true, false, false},  // up, but no address yet
        {2, true, true, false, true},   // Wi-Fi, listed after the bridge
        {0, true, true, false, true},   // gone between the listing and the name lookup
    };
    EXPECT_EQ(platform::announceable_indexes(entries), (std::vector<int>{2, 7}));
    EXPECT_EQ(platform::announceable_indexes({}), std::vector<int>{});
}

}  // namespace
