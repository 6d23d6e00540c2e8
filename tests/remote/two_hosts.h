#pragma once
// Helpers of the announcement's tests between two private hosts (tests/remote/two-hosts.sh): host b resolves
// the service with avahi-browse, and a listener on host b's side of the link sees every goodbye that host a
// sends.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include "platform/fd.h"
#include "platform/mdns.h"
#include "remote/lifecycle.h"
#include "server_fixture.h"
#include "support/mdns_query.h"

namespace mdns_test {

using namespace std::chrono_literals;
using test_support::MdnsRecord;

inline constexpr const char* kHostA = "host-a.local";
inline constexpr const char* kHostAReverse = "1.2.0.192.in-addr.arpa";

inline bool two_hosts() {
    return std::getenv("LUMENHAVEN_TEST_TWO_HOSTS") != nullptr;
}

inline platform::MdnsService service(std::string name) {
    return {"_lumenhaven._tcp.local.",
            std::move(name),
            "not-the-daemons.local.",
            47630,
            {{"id", "host-1"}, {"v", "1"}}};
}

// Output of a shell command line (the tests' own fixed commands).
inline std::string output_of(const std::string& command) {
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
inline std::vector<std::string> resolved_on(const std::string& bus) {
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
inline std::vector<std::string> peer_resolved() {
    return resolved_on(std::getenv("LUMENHAVEN_TEST_PEER_BUS"));
}

// Host a's own daemon's, one line per interface it publishes the service on.
inline std::vector<std::string> own_resolved() {
    return resolved_on(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"));
}

// The resolved line of the instance `escaped_name` (as avahi-browse escapes it), waited for up to `wait`;
// with `present` false, waits for it to be gone and answers an empty text then.
inline std::string peer_line(const std::string& escaped_name, bool present, std::chrono::seconds wait = 20s) {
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
// each of `wanted` (waited for up to 20 s); none when it never does. The daemon serves the first 20 links
// with an IPv4 address only: past that many, the kernel lets one socket join no more multicast groups
// (net.ipv4.igmp_max_memberships).
inline std::set<std::string> own_interfaces_once_on(const std::string& escaped_name,
                                                    const std::set<std::string>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    do {
        std::set<std::string> interfaces;
        for (const auto& line : own_resolved()) {
            if (line.find(";" + escaped_name + ";_lumenhaven._tcp;") != std::string::npos) {
                interfaces.insert(line.substr(2, line.find(';', 2) - 2));
            }
        }
        if (std::ranges::includes(interfaces, wanted)) {
            return interfaces;
        }
        std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

// Every record host b hears over `wait` while `act` runs once the listener is in place. The listener
// thread joins host b's network namespace; only that thread does.
inline std::vector<MdnsRecord> heard_on_peer(const std::function<void()>& act,
                                             std::chrono::milliseconds wait = 4s) {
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
inline std::vector<std::string> host_goodbyes(const std::vector<MdnsRecord>& heard) {
    std::vector<std::string> names;
    for (const auto& record : heard) {
        if (record.ttl == 0 && (record.name == kHostA || record.name == kHostAReverse)) {
            names.push_back(record.name + " type " + std::to_string(record.type));
        }
    }
    return names;
}

inline bool goodbye_for(const std::vector<MdnsRecord>& heard, const std::string& instance) {
    for (const auto& record : heard) {
        if (record.ttl == 0 && record.type == test_support::kMdnsSrv &&
            record.name == instance + "._lumenhaven._tcp.local") {
            return true;
        }
    }
    return false;
}

// Whether the last record of `instance` heard announces it rather than says goodbye; with none heard, it was
// left as it was.
inline bool last_heard_announces(const std::vector<MdnsRecord>& heard, const std::string& instance) {
    bool announced = true;
    for (const auto& record : heard) {
        if (record.type == test_support::kMdnsSrv && record.name == instance + "._lumenhaven._tcp.local") {
            announced = record.ttl != 0;
        }
    }
    return announced;
}

// Runs `ip` commands, one a line, in host a's network or in host b's; `options` "-force " goes on past a
// command that fails.
inline bool ip_batch(const std::string& commands, const std::string& options = {}, bool on_peer = false) {
    const std::string where =
        on_peer ? std::string("nsenter -t ") + std::getenv("LUMENHAVEN_TEST_PEER_PID") + " -n "
                : std::string();
    FILE* pipe = ::popen((where + "ip " + options + "-batch -").c_str(), "w");
    if (pipe == nullptr) {
        return false;
    }
    const bool written = std::fwrite(commands.data(), 1, commands.size(), pipe) == commands.size();
    return ::pclose(pipe) == 0 && written;
}

// Links of host a made by a test: `count` veth pairs, the first end of each (lh-xN) up, with an address of
// its own (198.18.N.1/24) unless made without, the other end (lh-yN) down, so that each pair adds one link
// where a phone could be (as a bridge with no member yet) and one where none can. Both ends stay in host a.
class HostLinks {
  public:
    explicit HostLinks(int count, bool addressed = true) : count_(count) {
        std::string commands;
        for (int i = 0; i < count_; ++i) {
            const std::string n = std::to_string(i);
            commands += "link add lh-x" + n + " type veth peer name lh-y" + n + "\n";
            commands += "link set lh-x" + n + " up\n";
        }
        made_ = ip_batch(commands);
        if (made_ && addressed) {
            made_ = address();
        }
    }
    HostLinks(const HostLinks&) = delete;
    HostLinks& operator=(const HostLinks&) = delete;
    ~HostLinks() { remove(); }

    [[nodiscard]] bool made() const { return made_; }
    // Gives each first end its address.
    [[nodiscard]] bool address() const {
        std::string commands;
        for (int i = 0; i < count_; ++i) {
            commands += "addr add 198.18." + std::to_string(i) + ".1/24 dev lh-x" + std::to_string(i) + "\n";
        }
        return ip_batch(commands);
    }
    // Deleting one end of a pair deletes both.
    void remove() {
        std::string commands;
        for (int i = 0; i < count_; ++i) {
            commands += "link del lh-x" + std::to_string(i) + "\n";
        }
        if (count_ > 0) {
            (void)ip_batch(commands, "-force ");
        }
        made_ = false;
        count_ = 0;
    }

  private:
    int count_;
    bool made_ = false;
};

// Links between host a and host b besides veth-a, made by a test: `count` (at most 3) veth pairs, lh-pN in
// host a (198.19.N.1/24) and lh-qN in host b (198.19.N.2/24), both ends up, so that each host hears the
// other over every one of them.
class PeerLinks {
  public:
    explicit PeerLinks(int count) : count_(count) {
        std::string here;
        std::string there;
        for (int i = 0; i < count_; ++i) {
            const std::string n = std::to_string(i);
            here += "link add lh-p" + n + " type veth peer name lh-q" + n + " netns " +
                    std::getenv("LUMENHAVEN_TEST_PEER_PID") + "\n";
            here += "addr add 198.19." + n + ".1/24 dev lh-p" + n + "\n";
            here += "link set lh-p" + n + " up\n";
            there += "addr add 198.19." + n + ".2/24 dev lh-q" + n + "\n";
            there += "link set lh-q" + n + " up\n";
        }
        made_ = ip_batch(here) && ip_batch(there, {}, true);
    }
    PeerLinks(const PeerLinks&) = delete;
    PeerLinks& operator=(const PeerLinks&) = delete;
    // Deleting host a's end of a pair deletes both.
    ~PeerLinks() {
        std::string commands;
        for (int i = 0; i < count_; ++i) {
            commands += "link del lh-p" + std::to_string(i) + "\n";
        }
        if (count_ > 0) {
            (void)ip_batch(commands, "-force ");
        }
    }

    [[nodiscard]] bool made() const { return made_; }

  private:
    int count_;
    bool made_ = false;
};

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
    // The "mdns_error" lines of the error log.
    std::size_t mdns_errors() const {
        const auto lines = log_.lines();
        return static_cast<std::size_t>(
            std::ranges::count(lines, std::pair<std::string, std::string>{"mdns_error", "remote"}));
    }
    // The same, once there are `expected` (waited for up to 20 s).
    std::size_t mdns_errors_once(std::size_t expected) const {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (mdns_errors() < expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
        }
        return mdns_errors();
    }
    // Its error messages go to the error log as the program's do.
    std::unique_ptr<platform::MdnsProvider> system_mdns_ =
        platform::system_mdns([this](std::string_view) { log_("mdns_error", "remote"); });
};

// A test that starts another configuration of host a's daemon puts the publishing one back at its end.
class RemoteServerOtherDaemonTwoHosts : public RemoteServerTwoHosts {
  protected:
    void TearDown() override {
        RemoteServerTwoHosts::TearDown();
        if (two_hosts()) {
            EXPECT_EQ(std::system(std::getenv("LUMENHAVEN_TEST_DAEMON")), 0);
        }
    }
};

// A desktop whose daemon lets no program publish: the server runs unannounced and says why, whether the
// refusal comes at the start or from a daemon restarted later; a daemon that takes the record clears it.
class RemoteServerRefusedTwoHosts : public RemoteServerOtherDaemonTwoHosts {};

}  // namespace mdns_test
