// Television discovery. The address arithmetic and reply reading are pure functions; the scan runs only
// inside a private network namespace (tests/remote/in-netns.sh), against fake
// televisions on 127.0.7.x, with an injected network list.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "network.h"
#include "remote/tv/tvs.h"
#include "support/fake_tv.h"
#include "support/run_awaitable.h"

namespace {

using namespace std::chrono_literals;
using remote_test::in_private_network;
using remote_test::ip;
namespace tv = remote::tv;

// Checks television discovery from address arithmetic up to a full scan. The first tests feed
// fixed values to the functions that choose networks, list candidate addresses and read replies.
// The later ones start fake televisions on loopback addresses and run find_tvs against them, which
// joins those steps and adds time limits and a bound on open sockets. These scans skip themselves
// outside the private network namespace.
TEST(RemoteTvNetworks, CandidatesCoverEachSubnetOnceWithoutOurAddress) {
    // Lists both ends and everything between them, in rising order, without the one address to
    // skip.
    const auto range = [](const char* first, const char* last, const char* skip) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t a = ip(first); a <= ip(last); ++a) {
            if (a != ip(skip)) {
                out.push_back(a);
            }
        }
        return out;
    };
    const struct {
        const char* name;
        std::vector<tv::LocalNetwork> networks;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"a /24", {{ip("192.168.1.20"), 24}}, range("192.168.1.1", "192.168.1.254", "192.168.1.20")},
        {"a /8 scanned as a /22", {{ip("10.1.2.3"), 8}}, range("10.1.0.1", "10.1.3.254", "10.1.2.3")},
        {"a /31 scanned as a /30", {{ip("10.0.0.5"), 31}}, {ip("10.0.0.6")}},
        {"a /32 scanned as a /30", {{ip("10.0.0.6"), 32}}, {ip("10.0.0.5")}},
        {"two interfaces on one subnet",
         {{ip("192.168.1.20"), 24}, {ip("192.168.1.30"), 24}},
         range("192.168.1.1", "192.168.1.254", "0.0.0.0")},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tv::scan_candidates(c.networks), c.expected) << c.name;
    }
}

TEST(RemoteTvNetworks, OnlyPrivateAddressesAndTheirOwnSubnetsCount) {
    // Pairs on both sides of the private ranges: 172.15 and 172.32 fall outside 172.16 to 172.31,
    // and 192.169 lies just past 192.168. Loopback, public and link-local addresses drop out too.
    const std::vector<platform::Ipv4Interface> interfaces{
        {"lo", ip("127.0.0.1"), 8, true},    {"pub", ip("8.8.8.8"), 24, false},
        {"a", ip("10.0.0.2"), 8, false},     {"b", ip("172.15.0.1"), 16, false},
        {"c", ip("172.16.0.1"), 12, false},  {"d", ip("172.31.9.9"), 16, false},
        {"e", ip("172.32.0.1"), 16, false},  {"f", ip("192.168.5.5"), 24, false},
        {"g", ip("169.254.1.1"), 16, false}, {"h", ip("192.169.0.1"), 16, false},
    };
    const std::vector<tv::LocalNetwork> expected{
        {ip("10.0.0.2"), 8}, {ip("172.16.0.1"), 12}, {ip("172.31.9.9"), 16}, {ip("192.168.5.5"), 24}};
    EXPECT_EQ(tv::local_networks(interfaces), expected);

    // The send side matches on the interface's own prefix, unclamped.
    EXPECT_EQ(tv::address_towards(expected, ip("10.200.0.9")), ip("10.0.0.2"));
    EXPECT_EQ(tv::address_towards(expected, ip("192.168.5.77")), ip("192.168.5.5"));
    EXPECT_EQ(tv::address_towards(expected, ip("192.168.6.1")), std::nullopt);

    // Only the whole text counts: an embedded NUL must not end it early.
    const std::string not_quads[] = {" 10.0.0.1",
                                     "10.0.0.1 ",
                                     "\t10.0.0.1",
                                     "10.0.0.1\n",
                                     "10.0.1",
                                     "10.0.0.1.",
                                     ".10.0.0.1",
                                     "10..0.1",
                                     "10.0.0.1.5",
                                     "010.0.0.1",
                                     "10.0.0.256",
                                     "10.0.0.1000",
                                     "+10.0.0.1",
                                     "10.0.0.0x1",
                                     "a.b.c.d",
                                     "",
                                     std::string("192.168.1.20\0anything", 21),
                                     std::string("192.168.1.20\0", 13),
                                     std::string("\0"
                                                 "192.168.1.20",
                                                 13)};
    for (const auto& bad : not_quads) {
        // PrintToString makes the control characters and NUL bytes visible when a case fails.
        EXPECT_EQ(tv::parse_ipv4(bad), std::nullopt) << testing::PrintToString(bad);
    }
    // Zero is a valid result and differs from nullopt, so callers have to test the optional and
    // not the number.
    EXPECT_EQ(tv::parse_ipv4("0.0.0.0"), 0U);
    EXPECT_EQ(tv::parse_ipv4("255.255.255.255"), 0xFFFFFFFFU);
    // The first part is the most significant byte: 10, 200, 0, 9 are 0A, C8, 00, 09. That order
    // lets the range loop above count upwards.
    EXPECT_EQ(tv::parse_ipv4("10.200.0.9"), 0x0AC80009U);
    EXPECT_EQ(tv::ipv4_text(ip("192.168.0.10")), "192.168.0.10");
}

TEST(RemoteTvNetworks, AnInjectedNetworkMustLieInsideLoopback) {
    // The prefix is required and may run from 8 to 32. At 8 the network is 127/8 itself; at 7 it
    // would take in addresses outside loopback, even though the address given is inside.
    const struct {
        const char* text;
        std::optional<tv::LocalNetwork> expected;
    } cases[] = {
        {"127.0.7.20/24", tv::LocalNetwork{ip("127.0.7.20"), 24}},
        {"127.255.0.1/8", tv::LocalNetwork{ip("127.255.0.1"), 8}},
        {"127.0.7.20/32", tv::LocalNetwork{ip("127.0.7.20"), 32}},
        {"127.0.7.20/7", std::nullopt},  // reaches past 127/8
        {"127.0.7.20/33", std::nullopt},
        {"192.168.1.20/24", std::nullopt},
        {"10.0.0.1/8", std::nullopt},
        {"127.0.7.20", std::nullopt},
        {"127.0.7.20/", std::nullopt},
        {"127.0.7.20/-1", std::nullopt},
        {" 127.0.7.20/24", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tv::loopback_network(c.text), c.expected) << c.text;
    }
}

TEST(RemoteTvReplies, TagTextAndChannelRules) {
    // The first complete element wins. Its text is decoded and stripped of outer spaces; blank
    // text, a missing end tag or another tag gives nullopt. "&amp;lt;" becomes "&lt;" in the first
    // round and "<" in the second.
    const struct {
        const char* body;
        std::optional<std::string> expected;
    } tags[] = {
        {"<n>Living &amp; Room</n>", "Living & Room"},
        {"<n> &lt;b&gt; &quot;x&quot; &apos;y&apos; </n>", "<b> \"x\" 'y'"},
        {"<n>&amp;lt;</n>", "<"},  // decoded twice, as televisions write it
        {"<n>  </n>", std::nullopt},
        {"<n>open", std::nullopt},
        {"<m>x</m>", std::nullopt},
        {"<n>first</n><n>second</n>", "first"},
    };
    for (const auto& t : tags) {
        EXPECT_EQ(tv::xml_tag_text(t.body, "n"), t.expected) << t.body;
    }
    EXPECT_TRUE(tv::has_channel(test_support::apps_with_channel()));
    // Further attributes and spaces around the name do not prevent a match, but the case of the
    // name does, as the next check shows.
    EXPECT_TRUE(tv::has_channel("<app id=\"dev\" type=\"appl\" version=\"1.0.0\"> Lumenhaven </app>"));
    EXPECT_FALSE(tv::has_channel(test_support::apps_with_channel("lumenhaven")));
    EXPECT_FALSE(tv::has_channel(test_support::apps_with_channel("Other")));
    EXPECT_FALSE(tv::has_channel("<app id=\"dev\">Lumenhaven"));
    EXPECT_FALSE(tv::has_channel(""));

    EXPECT_EQ(tv::device_name("  Living Room \n"), "Living Room");
    const std::string seventy = std::string(60, 'a') + "éééééééééé";  // 70 characters, 80 bytes
    // The limit is 64 characters, not bytes: 60 letters and four two-byte ones make 68 bytes. A
    // cut at 64 bytes would have kept two of them.
    EXPECT_EQ(tv::device_name(seventy), std::string(60, 'a') + "éééé");
}

using test_support::FakeTv;
using test_support::TvScript;

TEST(RemoteTvNetns, FindsTheTelevisionsThatAnswerSortedByName) {
    if (!in_private_network()) {
        GTEST_SKIP() << "runs only inside tests/remote/in-netns.sh";
    }
    using test_support::device_info;
    const FakeTv tvs_found[] = {
        {"127.0.7.20", tv::kControlPort,
         test_support::answering(device_info("Ours", {}, "M0"), test_support::apps_with_channel())},
        {"127.0.7.21", tv::kControlPort,
         test_support::answering(device_info("b", "Friendly b", "M1"), test_support::apps_with_channel())},
        {"127.0.7.22", tv::kControlPort,
         test_support::answering(device_info("A", {}, "M2"), test_support::apps_with_channel("Other"))},
        {"127.0.7.23", tv::kControlPort,
         test_support::answering(device_info("c &amp; d", {}, "M3"), std::nullopt)},
        {"127.0.7.24", tv::kControlPort, test_support::answering(device_info("", "Friendly", ""), "<apps/>")},
        {"127.0.7.25", tv::kControlPort, test_support::answering("<device-info/>", "<apps/>")},
        {"127.0.7.30", tv::kControlPort, test_support::silent_tv()},
    };
    const auto started = std::chrono::steady_clock::now();
    const auto found =
        test_support::run_awaitable(tv::find_tvs({{ip("127.0.7.20"), 24}}, tv::kControlPort, 300ms));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // The name falls back from the first argument of device_info to the second, and then to the
    // address, as for 127.0.7.25. Sorting ignores case: plain byte order would put "Friendly"
    // before "b".
    const std::vector<tv::TvDevice> expected{
        {"127.0.7.25", "127.0.7.25", "", false}, {"127.0.7.22", "A", "M2", false},
        {"127.0.7.21", "b", "M1", true},         {"127.0.7.23", "c & d", "M3", false},
        {"127.0.7.24", "Friendly", "", false},
    };
    EXPECT_EQ(found, expected);
    // The silent listener costs one time limit, not more.
    EXPECT_LT(elapsed, 2s);
}

TEST(RemoteTvNetns, ASlash22WhereNothingListensEndsAtOnce) {
    if (!in_private_network()) {
        GTEST_SKIP() << "runs only inside tests/remote/in-netns.sh";
    }
    // 1,021 addresses that all refuse: four waves of probes, none of which waits for a time limit.
    const auto started = std::chrono::steady_clock::now();
    const auto found =
        test_support::run_awaitable(tv::find_tvs({{ip("127.0.4.9"), 22}}, tv::kControlPort, 2500ms));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(found.empty());
    // Printed for a reader; the check below is what decides.
    std::cout << "[figure] silent /22 scan: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms\n";
    // The bound equals one probe's time limit, so a wave that waited for its limit would fail the
    // test.
    EXPECT_LT(elapsed, 2500ms);
}

// Descriptors this process holds now.
std::size_t open_descriptors() {
    // The iterator's own descriptor on the directory is in the count. It is there in the starting
    // figure too, so it cancels out in the difference.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                  std::filesystem::directory_iterator()));
}

TEST(RemoteTvNetns, EightTelevisionsAndFourSilentListenersWithinTheSocketBound) {
    if (!in_private_network()) {
        GTEST_SKIP() << "runs only inside tests/remote/in-netns.sh";
    }
    std::vector<std::unique_ptr<FakeTv>> fakes;
    for (int i = 0; i < 8; ++i) {
        fakes.push_back(std::make_unique<FakeTv>(
            "127.0.5." + std::to_string(10 + i), tv::kControlPort,
            test_support::answering(test_support::device_info("tv" + std::to_string(i), {}, "M"),
                                    "<apps/>")));
    }
    // These accept no conversation, so probes to them hold their sockets until the limit while
    // other probes go on. All twelve addresses lie in the /22 around 127.0.5.1.
    for (int i = 0; i < 4; ++i) {
        fakes.push_back(std::make_unique<FakeTv>("127.0.5." + std::to_string(100 + i), tv::kControlPort,
                                                 test_support::silent_tv()));
    }
    // Taken after the fakes are up, so that their listening sockets belong to the starting figure
    // and not to the peak.
    const std::size_t before = open_descriptors();
    std::atomic<bool> done{false};
    std::atomic<std::size_t> peak{before};
    // Samples about every 200 microseconds while the scan runs on the test's side. This thread
    // alone writes peak, so a plain compare and store is enough.
    std::thread sampler([&] {
        while (!done) {
            const std::size_t now = open_descriptors();
            if (now > peak) {
                peak = now;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const auto started = std::chrono::steady_clock::now();
    const auto found =
        test_support::run_awaitable(tv::find_tvs({{ip("127.0.5.1"), 22}}, tv::kControlPort, 200ms));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Must come before the join, because the sampler's loop ends only on this flag.
    done = true;
    sampler.join();
    // The eight that answered; the four silent ones must not appear.
    EXPECT_EQ(found.size(), 8U);
    std::cout << "[figure] /22 with 8 televisions and 4 silent listeners: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()
              << " ms, peak descriptors " << peak - before << " above the " << before << " before\n";
    // At most kMaxProbes sockets may be open for probes at one time, although the scan has over a
    // thousand addresses. The 16 on top allow for other descriptors open meanwhile.
    EXPECT_LE(peak - before, tv::kMaxProbes + 16);
}

}  // namespace
