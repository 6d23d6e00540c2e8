/*
 * Pins the exact text that the remote code derives from a host name and from a list of network
 * interfaces. Both label functions stop at 63 bytes but differ in the characters they keep, and
 * the address test feeds interface records built by `iface` to the private address filter.
 */
#include "remote/names.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(RemoteNames, HostLabelIsOneCleanDnsLabel) {
    // Punctuation and spaces become dashes without merging runs, so "a..b" keeps two, and dashes
    // at either end are dropped. A name with nothing left gets the fixed fallback.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Studio's-Mac.local", "studio-s-mac-local"},
        {"--Edge--", "edge"},
        {"a..b", "a--b"},
        {"Café", "caf"},
        {"Ωμέγα", "lumenhaven"},
        {"!!!", "lumenhaven"},
        {"This computer", "this-computer"},
        {std::string(70, 'x'), std::string(63, 'x')},
        // Cut at 63 bytes, then trimmed again.
        {std::string(62, 'y').append("-z"), std::string(62, 'y')},
    };
    for (const auto& [host, label] : cases) {
        EXPECT_EQ(remote::host_label(host), label) << host;
    }
}

// The literal below is split after \xA9 because "b" is a hex digit and would extend the escape.
TEST(RemoteNames, InstanceLabelKeepsDotsAndCutsAtACharacterBoundary) {
    EXPECT_EQ(remote::instance_label("Studio's Mac.home"), "Studio's Mac.home");
    EXPECT_EQ(remote::instance_label(std::string(70, 'a')), std::string(63, 'a'));
    // 62 ASCII bytes and a two-byte letter straddling byte 63: the letter goes whole.
    const std::string straddling = std::string(62, 'a').append(
        "\xC3\xA9"
        "b");
    EXPECT_EQ(remote::instance_label(straddling), std::string(62, 'a'));
}

platform::Ipv4Interface iface(std::string name, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                              std::uint32_t d, bool loopback = false) {
    // The first octet takes the top byte: 10, 0, 0, 2 becomes 0x0A000002.
    return platform::Ipv4Interface{std::move(name), (a << 24) | (b << 16) | (c << 8) | d, 24, loopback};
}

TEST(RemoteNames, PrivateAddressesAreSortedAsTextWithoutRepeats) {
    const std::vector<platform::Ipv4Interface> interfaces{
        iface("en0", 192, 168, 1, 9),  iface("en1", 10, 0, 0, 2),       iface("en2", 192, 168, 1, 10),
        iface("br0", 10, 0, 0, 2),     iface("lo", 127, 0, 0, 1, true), iface("en3", 169, 254, 3, 4),
        iface("en4", 172, 16, 0, 1),   iface("en5", 172, 32, 0, 1),     iface("en6", 8, 8, 8, 8),
        iface("en7", 172, 31, 255, 1),
    };
    EXPECT_EQ(
        remote::private_addresses(interfaces),
        (std::vector<std::string>{"10.0.0.2", "172.16.0.1", "172.31.255.1", "192.168.1.10", "192.168.1.9"}));
    EXPECT_TRUE(remote::private_addresses({}).empty());
}

}  // namespace
