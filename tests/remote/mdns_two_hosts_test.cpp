// The announcement through the desktop's avahi-daemon, seen from another host: two private network
// namespaces joined by a veth pair, each with its own bus and daemon (tests/remote/two-hosts.sh). An invalid
// record is refused anywhere.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/mdns.h"
#include "settings/store.h"
#include "two_hosts.h"

namespace {

using namespace mdns_test;

// A second link of host a, made after the announcement: a veth pair with a documentation address on its
// first end, which stays inside host a.
class ExtraLink {
  public:
    ExtraLink()
        : made_(std::system("ip link add veth-x type veth peer name veth-y && "
                            "ip addr add 198.51.100.1/24 dev veth-x && ip link set veth-x up && "
                            "ip link set veth-y up") == 0) {}
    ExtraLink(const ExtraLink&) = delete;
    ExtraLink& operator=(const ExtraLink&) = delete;
    ~ExtraLink() { remove(); }
    [[nodiscard]] bool made() const { return made_; }
    void remove() {
        if (made_) {
            made_ = std::system("ip link del veth-x") != 0;
        }
    }

  private:
    bool made_;
};

class RemoteMdnsTwoHosts : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!two_hosts()) {
            GTEST_SKIP() << "runs only inside tests/remote/two-hosts.sh";
        }
    }
    std::vector<std::string> logged_;
    std::unique_ptr<platform::MdnsProvider> provider_ =
        platform::system_mdns([this](std::string_view text) { logged_.emplace_back(text); });
};

TEST_F(RemoteMdnsTwoHosts, ThePeerResolvesItAndSwitchingOffWithdrawsOnlyTheService) {
    auto responder = provider_->make_responder();
    ASSERT_TRUE(responder) << responder.error();
    const auto announced = (*responder)->announce(service("Studio's Mac.home"), {});
    ASSERT_TRUE(announced) << announced.error();

    const std::string line = peer_line("Studio\\039s\\032Mac\\.home", true);
    ASSERT_FALSE(line.empty()) << "host b never resolved the service; it sees: "
                               << testing::PrintToString(peer_resolved());
    // Under the daemon's own host name, with host a's address, the server's port and the TXT properties.
    EXPECT_NE(line.find(";local;host-a.local;192.0.2.1;47630;"), std::string::npos) << line;
    EXPECT_NE(line.find("\"id=host-1\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"v=1\""), std::string::npos) << line;

    const auto heard = heard_on_peer([&] { (*responder)->shut_down(); });
    EXPECT_TRUE(goodbye_for(heard, "Studio's Mac.home")) << "the service was not withdrawn";
    EXPECT_EQ(host_goodbyes(heard), std::vector<std::string>{});
    EXPECT_EQ(peer_line("Studio\\039s\\032Mac\\.home", false), "");
    EXPECT_TRUE(logged_.empty()) << logged_.front();
}

TEST_F(RemoteMdnsTwoHosts, AProgramThatQuitsLeavesTheHostRecordsAlone) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The quitting program: announces and then ends without a word to the daemon.
        auto provider = platform::system_mdns({});
        auto responder = provider->make_responder();
        if (!responder || !(*responder)->announce(service("Quitter"), {})) {
            ::_exit(1);
        }
        ::pause();
        ::_exit(0);
    }
    const std::string line = peer_line("Quitter", true);
    EXPECT_FALSE(line.empty());
    const auto heard = heard_on_peer([child] { ::kill(child, SIGKILL); });
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(goodbye_for(heard, "Quitter")) << "the daemon kept the quitter's service";
    EXPECT_EQ(host_goodbyes(heard), std::vector<std::string>{});
}

TEST_F(RemoteMdnsTwoHosts, ARestartedDaemonGetsTheServiceAgain) {
    auto responder = provider_->make_responder();
    ASSERT_TRUE(responder) << responder.error();
    ASSERT_TRUE((*responder)->announce(service("Restarted"), {}));
    ASSERT_FALSE(peer_line("Restarted", true).empty());

    ASSERT_EQ(std::system("avahi-daemon -k"), 0);
    EXPECT_EQ(peer_line("Restarted", false), "") << "host a's daemon did not withdraw it on the way out";
    ASSERT_EQ(std::system(std::getenv("LUMENHAVEN_TEST_DAEMON")), 0);
    const std::string again = peer_line("Restarted", true);
    EXPECT_NE(again.find(";host-a.local;192.0.2.1;47630;"), std::string::npos) << again;
    (*responder)->shut_down();
    EXPECT_TRUE(logged_.empty()) << logged_.front();
}

// A desktop's daemon publishes on loopback too, where no phone looks: the service goes on every other
// interface instead, those that come and go later included.
TEST_F(RemoteMdnsTwoHosts, TheServiceIsOnEveryInterfaceButLoopbackAndFollowsThemAsTheyComeAndGo) {
    auto responder = provider_->make_responder();
    ASSERT_TRUE(responder) << responder.error();
    ASSERT_TRUE((*responder)->announce(service("Everywhere"), {}));
    const auto at_start = own_interfaces_once_on("Everywhere", {"veth-a"});
    EXPECT_EQ(at_start, std::set<std::string>{"veth-a"});

    ExtraLink link;
    ASSERT_TRUE(link.made());
    const auto with_link = own_interfaces_once_on("Everywhere", {"veth-x"});
    EXPECT_TRUE(with_link.contains("veth-a")) << testing::PrintToString(with_link);
    EXPECT_FALSE(with_link.contains("lo")) << testing::PrintToString(with_link);

    // The link goes: the service stays where it was, seen from the other host too.
    link.remove();
    EXPECT_EQ(own_interfaces_once_on("Everywhere", {"veth-a"}), std::set<std::string>{"veth-a"});
    EXPECT_NE(peer_line("Everywhere", true).find(";host-a.local;192.0.2.1;47630;"), std::string::npos);
    (*responder)->shut_down();
    EXPECT_TRUE(logged_.empty()) << logged_.front();
}

// A bus without the daemon (it is not installed, or stopped): no announcement, and the client's text for
// the status line, told from the responder's thread.
TEST_F(RemoteMdnsTwoHosts, WithoutTheDaemonThereIsNoAnnouncement) {
    ASSERT_EQ(std::system("avahi-daemon -k"), 0);
    auto responder = provider_->make_responder();
    ASSERT_TRUE(responder) << responder.error();
    std::promise<std::optional<std::string>> told;
    auto first = told.get_future();
    auto once = std::make_shared<std::once_flag>();
    const auto announced = (*responder)->announce(service("Nobody"), [&told, once](auto problem) {
        std::call_once(*once, [&] { told.set_value(std::move(problem)); });
    });
    const bool answered = first.wait_for(10s) == std::future_status::ready;
    (*responder)->shut_down();
    EXPECT_EQ(std::system(std::getenv("LUMENHAVEN_TEST_DAEMON")), 0);
    ASSERT_TRUE(announced) << announced.error();
    ASSERT_TRUE(answered) << "the responder never said";
    EXPECT_EQ(first.get(), "Daemon not running");
}

TEST_F(RemoteMdnsTwoHosts, ANameTakenOnTheNetworkGetsAvahisAlternative) {
    // Host b publishes the name first.
    const pid_t publisher = ::fork();
    ASSERT_GE(publisher, 0);
    if (publisher == 0) {
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", std::getenv("LUMENHAVEN_TEST_PEER_BUS"), 1);
        ::execlp("avahi-publish", "avahi-publish", "-s", "Taken", "_lumenhaven._tcp", "1234", nullptr);
        ::_exit(127);
    }
    const std::string theirs = peer_line("Taken", true);
    EXPECT_NE(theirs.find(";host-b.local;192.0.2.2;1234;"), std::string::npos) << theirs;

    auto responder = provider_->make_responder();
    ASSERT_TRUE(responder) << responder.error();
    ASSERT_TRUE((*responder)->announce(service("Taken"), {}));
    const std::string ours = peer_line("Taken\\032\\0352", true);
    EXPECT_NE(ours.find(";host-a.local;192.0.2.1;47630;"), std::string::npos) << ours;
    (*responder)->shut_down();
    ::kill(publisher, SIGTERM);
    ::waitpid(publisher, nullptr, 0);
}

// Host b's avahi-publish of `name`, a program of its own, until it is destroyed.
class PeerPublisher {
  public:
    explicit PeerPublisher(const std::string& name) : pid_(::fork()) {
        if (pid_ == 0) {
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", std::getenv("LUMENHAVEN_TEST_PEER_BUS"), 1);
            ::execlp("avahi-publish", "avahi-publish", "-s", name.c_str(), "_lumenhaven._tcp", "1234",
                     nullptr);
            ::_exit(127);
        }
    }
    PeerPublisher(const PeerPublisher&) = delete;
    PeerPublisher& operator=(const PeerPublisher&) = delete;
    ~PeerPublisher() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    [[nodiscard]] bool started() const { return pid_ > 0; }

  private:
    pid_t pid_;
};

// `name` as avahi-browse prints it: letters and digits as they are, any other sign as a backslash and its
// three-digit decimal code (dots and backslashes, which it prints otherwise, are not in these names).
std::string escaped(const std::string& name) {
    std::string out;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            out += c;
        } else {
            const std::string code = std::to_string(static_cast<unsigned char>(c));
            out += "\\" + std::string(3 - code.size(), '0') + code;
        }
    }
    return out;
}

// The instances of the service `name` (itself, or one of Avahi's alternatives "name #N") that host b
// resolves at host a, escaped, each with the addresses of host a it resolves it at (one for each link), once
// it resolves `expected` at `addresses` (waited for up to 20 s); the last seen otherwise. (The lines' own
// interface names are host b's indexes named in host a, which may name none.)
std::map<std::string, std::set<std::string>> peer_sees_once(const std::string& name,
                                                            const std::string& expected,
                                                            const std::set<std::string>& addresses) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::map<std::string, std::set<std::string>> seen;
    do {
        seen.clear();
        for (const auto& line : peer_resolved()) {
            // "=;IFACE;IPv4;NAME;_lumenhaven._tcp;local;HOST;ADDRESS;PORT;TXT"
            std::vector<std::string> fields;
            for (std::size_t at = 0; fields.size() < 9;) {
                const auto end = line.find(';', at);
                fields.push_back(line.substr(at, end - at));
                at = end == std::string::npos ? line.size() : end + 1;
            }
            const std::string& instance = fields[3];
            if (fields[6] == kHostA &&
                (instance == escaped(name) || instance.starts_with(escaped(name + " #")))) {
                seen[instance].insert(fields[7]);
            }
        }
        if (seen.contains(escaped(expected)) && seen.at(escaped(expected)) == addresses) {
            return seen;
        }
        std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return seen;
}

// Host b holds the name and is heard over several links, so each link's group of the service hears of the
// collision: the service is renamed once for it, not once per link, and again only when the new name is
// taken too. (Each case has a name of its own: the daemon may leave a withdrawn service of an earlier case
// in the caches on one link.)
TEST_F(RemoteMdnsTwoHosts, ANameTakenOverSeveralLinksIsRenamedOnce) {
    struct Case {
        int links;  // veth-a and the others
        std::string name;
        std::vector<std::string> taken;  // by host b, before host a announces `name`
        std::string expected;
    };
    const std::vector<Case> cases = {
        {2, "Den", {"Den"}, "Den #2"},
        {3, "Hall", {"Hall"}, "Hall #2"},
        {2, "Loft", {"Loft", "Loft #2"}, "Loft #3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.links) + " links, " + testing::PrintToString(c.taken) + " taken");
        PeerLinks links(c.links - 1);
        ASSERT_TRUE(links.made());
        std::set<std::string> every_link{"veth-a"};
        std::set<std::string> addresses{"192.0.2.1"};  // host a's on each link
        for (int i = 0; i + 1 < c.links; ++i) {
            every_link.insert("lh-p" + std::to_string(i));
            addresses.insert("198.19." + std::to_string(i) + ".1");
        }
        std::vector<std::unique_ptr<PeerPublisher>> publishers;
        for (const auto& name : c.taken) {
            publishers.push_back(std::make_unique<PeerPublisher>(name));
            ASSERT_TRUE(publishers.back()->started());
        }
        // Host b's services are heard over every link before host a announces.
        for (const auto& name : c.taken) {
            ASSERT_EQ(own_interfaces_once_on(escaped(name), every_link), every_link) << name;
        }

        auto responder = provider_->make_responder();
        ASSERT_TRUE(responder) << responder.error();
        ASSERT_TRUE((*responder)->announce(service(c.name), {}));
        EXPECT_EQ(peer_sees_once(c.name, c.expected, addresses),
                  (std::map<std::string, std::set<std::string>>{{escaped(c.expected), addresses}}));
        (*responder)->shut_down();
    }
    EXPECT_TRUE(logged_.empty()) << logged_.front();
}

TEST_F(RemoteServerRefusedTwoHosts, TheRefusalShowsInTheStatusUntilTheDaemonTakesTheRecord) {
    const nlohmann::json refused = "Phones can't find this computer automatically: Not permitted";
    ASSERT_EQ(std::system(std::getenv("LUMENHAVEN_TEST_REFUSING_DAEMON")), 0);
    ASSERT_TRUE(settings::set(*db_, "machine_name", "Den", 1));
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    EXPECT_EQ(error_once(refused), refused);

    ASSERT_EQ(std::system(std::getenv("LUMENHAVEN_TEST_DAEMON")), 0);
    EXPECT_EQ(error_once(nullptr), nullptr);
    EXPECT_FALSE(peer_line("Den", true).empty());

    ASSERT_EQ(std::system(std::getenv("LUMENHAVEN_TEST_REFUSING_DAEMON")), 0);
    EXPECT_EQ(error_once(refused), refused);
    EXPECT_EQ(peer_line("Den", false), "");
}

TEST_F(RemoteServerTwoHosts, TheServerIsFoundByItsMachineNameAndSwitchingOffLeavesTheHostAlone) {
    ASSERT_TRUE(settings::set(*db_, "machine_name", "Living room", 1));
    ASSERT_TRUE(call("remote_set_enabled", {{"enabled", true}}).ok);
    const auto running = status();
    ASSERT_TRUE(running["port"].is_number()) << running.dump();
    EXPECT_EQ(running["error"], nullptr) << running.dump();

    const std::string line = peer_line("Living\\032room", true);
    EXPECT_NE(line.find(";host-a.local;192.0.2.1;" + std::to_string(running["port"].get<int>()) + ";"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("\"v=1\""), std::string::npos) << line;

    const auto heard = heard_on_peer([this] {
        EXPECT_TRUE(call("remote_set_enabled", {{"enabled", false}}).ok);
    });
    EXPECT_TRUE(goodbye_for(heard, "Living room"));
    EXPECT_EQ(host_goodbyes(heard), std::vector<std::string>{});
}

TEST(RemoteMdns, AnInvalidRecordIsRefusedWithTheRespondersText) {
    auto provider = platform::system_mdns({});
    auto responder = provider->make_responder();
    ASSERT_TRUE(responder) << responder.error();
    platform::MdnsService invalid{"_lumenhaven._tcp.local.", std::string(64, 'x'), "h.local.", 1, {}};
    const auto announced = (*responder)->announce(invalid, {});
    ASSERT_FALSE(announced);
    EXPECT_EQ(announced.error(), "Invalid service name");
}

}  // namespace
