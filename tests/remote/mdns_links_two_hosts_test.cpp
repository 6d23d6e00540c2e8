// The announcement on a desktop with many network links (containers, bridges, VPNs, virtual machines), links
// that come and go while the server runs, and a daemon that refuses it while the links send their notices;
// between two private hosts (tests/remote/two-hosts.sh).
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/net_interfaces.h"
#include "settings/store.h"
#include "two_hosts.h"

namespace {

using namespace mdns_test;

// More than avahi-daemon takes in one entry group by default.
constexpr int kManyLinks = 40;

TEST_F(RemoteServerTwoHosts, ADesktopWithMoreLinksThanOneGroupHoldsIsFoundOnItsLinksButLoopback) {
    HostLinks links(kManyLinks);
    ASSERT_TRUE(links.made());
    ASSERT_GT(platform::announceable_interface_indexes().size(), 32U);
    ASSERT_TRUE(settings::set(*db_, "machine_name", "Many links", 1));
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);

    const std::string line = peer_line("Many\\032links", true);
    EXPECT_NE(line.find(";host-a.local;192.0.2.1;"), std::string::npos)
        << "host b never resolved the service; status: " << status().dump();
    EXPECT_EQ(status()["error"], nullptr);
    const auto own = own_interfaces_once_on("Many\\032links", {"veth-a", "lh-x0"});
    EXPECT_FALSE(own.empty());
    EXPECT_FALSE(own.contains("lo")) << testing::PrintToString(own);
}

// Containers starting and stopping: the announcement on the phone's link is never withdrawn.
TEST_F(RemoteServerTwoHosts, LinksThatComeAndGoLeaveTheAnnouncementOnTheOthersAlone) {
    ASSERT_TRUE(settings::set(*db_, "machine_name", "Coming and going", 1));
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    ASSERT_FALSE(peer_line("Coming\\032and\\032going", true).empty());

    std::optional<HostLinks> links;
    auto heard = heard_on_peer([&links] { links.emplace(kManyLinks); });
    ASSERT_TRUE(links->made());
    EXPECT_FALSE(goodbye_for(heard, "Coming and going")) << "the links that came withdrew it";
    EXPECT_FALSE(own_interfaces_once_on("Coming\\032and\\032going", {"veth-a", "lh-x0"}).empty());
    EXPECT_EQ(status()["error"], nullptr);

    heard = heard_on_peer([&links] { links->remove(); });
    EXPECT_FALSE(goodbye_for(heard, "Coming and going")) << "the links that went withdrew it";
    EXPECT_NE(peer_line("Coming\\032and\\032going", true).find(";host-a.local;192.0.2.1;"),
              std::string::npos);
    EXPECT_EQ(status()["error"], nullptr);
}

// A link comes up first and gets its address later (DHCP, a bridge configured after it is made).
TEST_F(RemoteServerTwoHosts, ALinkThatGetsItsAddressLaterGetsTheService) {
    ASSERT_TRUE(settings::set(*db_, "machine_name", "Late address", 1));
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    ASSERT_FALSE(peer_line("Late\\032address", true).empty());

    HostLinks link(1, false);
    ASSERT_TRUE(link.made());
    // The link's own notice is handled while it has no address.
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(link.address());
    EXPECT_FALSE(own_interfaces_once_on("Late\\032address", {"lh-x0"}).empty());
}

// A desktop whose daemon takes only a few groups from one program. (Its own avahi-browse, another program,
// may resolve only as few services, so only the phone looks.)
class RemoteServerFewGroupsTwoHosts : public RemoteServerOtherDaemonTwoHosts {};

TEST_F(RemoteServerFewGroupsTwoHosts, MoreLinksThanTheDaemonTakesGroupsStillGetTheService) {
    ASSERT_EQ(std::system(std::getenv("LUMENHAVEN_TEST_FEW_GROUPS_DAEMON")), 0);
    // Nine links where a phone could be, for four groups.
    HostLinks links(8);
    ASSERT_TRUE(links.made());
    ASSERT_TRUE(settings::set(*db_, "machine_name", "Few groups", 1));
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);

    EXPECT_NE(peer_line("Few\\032groups", true).find(";host-a.local;192.0.2.1;"), std::string::npos)
        << status().dump();
    // A group refused for want of room would show here.
    EXPECT_EQ(status()["error"], nullptr);

    // Back under the daemon's limit: still announced, under the same name.
    const auto heard = heard_on_peer([&links] { links.remove(); });
    EXPECT_TRUE(last_heard_announces(heard, "Few groups"));
    EXPECT_NE(peer_line("Few\\032groups", true).find(";host-a.local;192.0.2.1;"), std::string::npos);
    EXPECT_EQ(peer_line("Few\\032groups\\032\\0352", false, 2s), "");
    EXPECT_EQ(status()["error"], nullptr);
    EXPECT_EQ(mdns_errors(), 0U);
}

// Laptops send link notices all the time (Wi-Fi, MTU, power saving): a refusal is asked and logged again only
// when the links where a phone could be change, or the daemon restarts.
TEST_F(RemoteServerRefusedTwoHosts, ARefusalIsLoggedOnceNotAtEveryLinkNotice) {
    const nlohmann::json refused = "Phones can't find this computer automatically: Not permitted";
    ASSERT_EQ(std::system(std::getenv("LUMENHAVEN_TEST_REFUSING_DAEMON")), 0);
    ASSERT_TRUE(settings::set(*db_, "machine_name", "Den", 1));
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    EXPECT_EQ(error_once(refused), refused);
    EXPECT_EQ(mdns_errors_once(1), 1U);

    for (int i = 0; i < 10; ++i) {
        const std::string mtu = i % 2 == 0 ? "1400" : "1500";
        ASSERT_EQ(std::system(("ip link set veth-a mtu " + mtu).c_str()), 0);
        std::this_thread::sleep_for(100ms);
    }
    // A link that comes changes the set: asked, and refused, once more; the notices before it are handled
    // by then.
    HostLinks link(1);
    ASSERT_TRUE(link.made());
    EXPECT_EQ(mdns_errors_once(2), 2U);

    ASSERT_EQ(std::system(std::getenv("LUMENHAVEN_TEST_REFUSING_DAEMON")), 0);
    EXPECT_EQ(mdns_errors_once(3), 3U);
    EXPECT_EQ(error_once(refused), refused);
}

}  // namespace
