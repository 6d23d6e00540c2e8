// The announcement through the desktop's avahi-daemon, seen from another host: two private network
// namespaces joined by a veth pair, each with its own bus and daemon (tests/remote/two-hosts.sh). Host b
// resolves the service with avahi-browse, and a listener on host b's side of the link sees every goodbye
// that host a sends. An invalid record is refused anywhere.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fd.h"
#include "platform/mdns.h"
#include "remote/lifecycle.h"
#include "server_fixture.h"
#include "settings/store.h"
#include "support/mdns_query.h"

namespace {

using namespace std::chrono_literals;
using test_support::MdnsRecord;

constexpr const char* kHostA = "host-a.local";
constexpr const char* kHostAReverse = "1.2.0.192.in-addr.arpa";

bool two_hosts() {
    return std::getenv("LUMENHAVEN_TEST_TWO_HOSTS") != nullptr;
}

platform::MdnsService service(std::string name) {
    return {"_lumenhaven._tcp.local.",
            std::move(name),
            "not-the-daemons.local.",
            47630,
            {{"id", "host-1"}, {"v", "1"}}};
}

// Output of a shell command line (the tests' own fixed commands).
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
            out.append(buffer, got);
        }
        ::pclose(pipe);
    }
    return out;
}

// The _lumenhaven._tcp services that the daemon on `bus` resolves, as avahi-browse's parsable lines
// ("=;IFACE;IPv4;NAME;...", NAME escaped: "\032" for a space, "\039" for "'", "\." for a dot). IFACE is
// the name of the daemon's interface index in this namespace, so host b's may read veth-a.
std::vector<std::string> resolved_on(const std::string& bus) {
    const std::string text =
        output_of("DBUS_SYSTEM_BUS_ADDRESS='" + bus + "' avahi-browse -rpt _lumenhaven._tcp 2>/dev/null");
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.starts_with("=;")) {
            lines.push_back(line);
        }
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Host b's, as seen over the link.
std::vector<std::string> peer_resolved() {
    return resolved_on(std::getenv("LUMENHAVEN_TEST_PEER_BUS"));
}

// Host a's own daemon's, one line per interface it publishes the service on.
std::vector<std::string> own_resolved() {
    return resolved_on(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"));
}

// The resolved line of the instance `escaped_name` (as avahi-browse escapes it), waited for up to `wait`;
// with `present` false, waits for it to be gone and answers an empty text then.
std::string peer_line(const std::string& escaped_name, bool present, std::chrono::seconds wait = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::string found;
    do {
        found.clear();
        for (const auto& line : peer_resolved()) {
            if (line.find(";" + escaped_name + ";_lumenhaven._tcp;") != std::string::npos) {
                found = line;
            }
        }
        if (found.empty() != present) {
            return found;
        }
        std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return present ? std::string() : found;
}

// The interfaces on which host a's own daemon resolves the instance `escaped_name`, once it resolves it on
// `interface` (waited for up to 20 s); none when it never does.
std::set<std::string> own_interfaces_once_on(const std::string& escaped_name, const std::string& interface) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    do {
        std::set<std::string> interfaces;
        for (const auto& line : own_resolved()) {
            if (line.find(";" + escaped_name + ";_lumenhaven._tcp;") != std::string::npos) {
                interfaces.insert(line.substr(2, line.find(';', 2) - 2));
            }
        }
        if (interfaces.contains(interface)) {
            return interfaces;
        }
        std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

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

// Every record host b hears over `wait` while `act` runs once the listener is in place. The listener
// thread joins host b's network namespace; only that thread does.
std::vector<MdnsRecord> heard_on_peer(const std::function<void()>& act, std::chrono::milliseconds wait = 4s) {
    std::promise<void> joined;
    std::string error;
    std::optional<std::vector<MdnsRecord>> heard;
    std::thread listener([&] {
        const std::string path = std::string("/proc/") + std::getenv("LUMENHAVEN_TEST_PEER_PID") + "/ns/net";
        const platform::Fd ns(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!ns.open() || ::setns(ns.get(), CLONE_NEWNET) != 0) {
            error = "setns " + path;
            joined.set_value();
            return;
        }
        heard = test_support::listen_mdns(
            "192.0.2.2", wait, [&] { joined.set_value(); }, &error);
        if (!heard) {
            joined.set_value();
        }
    });
    joined.get_future().wait();
    std::this_thread::sleep_for(200ms);
    act();
    listener.join();
    EXPECT_TRUE(heard) << error;
    return heard.value_or(std::vector<MdnsRecord>{});
}

// The goodbyes (TTL 0) for host a's own address records: there must be none.
std::vector<std::string> host_goodbyes(const std::vector<MdnsRecord>& heard) {
    std::vector<std::string> names;
    for (const auto& record : heard) {
        if (record.ttl == 0 && (record.name == kHostA || record.name == kHostAReverse)) {
            names.push_back(record.name + " type " + std::to_string(record.type));
        }
    }
    return names;
}

bool goodbye_for(const std::vector<MdnsRecord>& heard, const std::string& instance) {
    for (const auto& record : heard) {
        if (record.ttl == 0 && record.type == test_support::kMdnsSrv &&
            record.name == instance + "._lumenhaven._tcp.local") {
            return true;
        }
    }
    return false;
}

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
    const auto at_start = own_interfaces_once_on("Everywhere", "veth-a");
    EXPECT_EQ(at_start, std::set<std::string>{"veth-a"});

    ExtraLink link;
    ASSERT_TRUE(link.made());
    const auto with_link = own_interfaces_once_on("Everywhere", "veth-x");
    EXPECT_TRUE(with_link.contains("veth-a")) << testing::PrintToString(with_link);
    EXPECT_FALSE(with_link.contains("lo")) << testing::PrintToString(with_link);

    // The link goes: the service stays where it was, seen from the other host too.
    link.remove();
    EXPECT_EQ(own_interfaces_once_on("Everywhere", "veth-a"), std::set<std::string>{"veth-a"});
    EXPECT_NE(peer_line("Everywhere", true).find(";host-a.local;192.0.2.1;47630;"), std::string::npos);
    (*responder)->shut_down();
    EXPECT_TRUE(logged_.empty()) << logged_.front();
}

// A bus without the daemon (it is not installed, or stopped): no announcement, and the client's text for
// the status line.
TEST_F(RemoteMdnsTwoHosts, WithoutTheDaemonThereIsNoAnnouncement) {
    ASSERT_EQ(std::system("avahi-daemon -k"), 0);
    auto responder = provider_->make_responder();
    ASSERT_TRUE(responder) << responder.error();
    const auto announced = (*responder)->announce(service("Nobody"), {});
    EXPECT_EQ(std::system(std::getenv("LUMENHAVEN_TEST_DAEMON")), 0);
    ASSERT_FALSE(announced);
    EXPECT_EQ(announced.error(), "Daemon not running");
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

// The remote server itself, switched on and off through its commands with the system's responder.
class RemoteServerTwoHosts : public remote_test::RemoteServerTest {
  protected:
    void SetUp() override {
        if (!two_hosts()) {
            GTEST_SKIP() << "runs only inside tests/remote/two-hosts.sh";
        }
        mdns_provider_ = system_mdns_.get();
        RemoteServerTest::SetUp();
    }
    void TearDown() override {
        // The responder goes before the provider that made it.
        if (remote_) {
            remote::stop_if_idle(*remote_);
        }
        RemoteServerTest::TearDown();
    }
    // remote_status's error, once it is `expected` (waited for up to 20 s); the last one seen otherwise.
    nlohmann::json error_once(const nlohmann::json& expected) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        nlohmann::json now = status();
        while (now["error"] != expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            now = status();
        }
        EXPECT_EQ(now["running"], true) << now.dump();
        return now["error"];
    }
    std::unique_ptr<platform::MdnsProvider> system_mdns_ = platform::system_mdns({});
};

// A desktop whose daemon lets no program publish: the server runs unannounced and says why, whether the
// refusal comes at the start or from a daemon restarted later; a daemon that takes the record clears it.
class RemoteServerRefusedTwoHosts : public RemoteServerTwoHosts {
  protected:
    void TearDown() override {
        RemoteServerTwoHosts::TearDown();
        if (two_hosts()) {
            // The next tests meet a daemon that publishes.
            EXPECT_EQ(std::system(std::getenv("LUMENHAVEN_TEST_DAEMON")), 0);
        }
    }
};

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
