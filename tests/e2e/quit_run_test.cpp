// The quit of a user whose network swallows requests (a captive portal, a firewall that drops packets, a
// stalled proxy): the program's own update check and a page call both wait on hosts that accept and never
// answer, and SIGTERM still ends the program at once, every task ended rather than left to the exit's bound.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <sys/mount.h>

#include "program_fixture.h"
#include "runtime/http/endpoints.h"
#include "support/silent_listener.h"
#include "support/temp_home.h"

namespace {

using namespace std::chrono_literals;
using e2e::eventually;
using e2e::kStartLimit;

// Far inside the requests' own time limits (30 s for the update manifest) and past the exit's bound for a
// component that does not end (5 s), so only a quit that ends its requests passes.
constexpr auto kQuitBound = 10s;
// What the exit prints when a component outlived its bound and the process ended under it.
constexpr std::string_view kLeftRunning = "quitting while still running";

// The host of an https base address ("https://api.example.com/path" gives "api.example.com").
std::string host_of(std::string_view base) {
    base.remove_prefix(base.find("://") + 3);
    return std::string(base.substr(0, base.find_first_of("/:")));
}

// Resolves `host` to 127.0.0.1 for everything in this run's private mount namespace, as a captive portal's
// resolver does; undone when it ends.
class HostOnLoopback {
  public:
    HostOnLoopback(const test_support::TempHome& home, const std::string& host) {
        const auto hosts = home.root() / "hosts";
        test_support::write_file(hosts, "127.0.0.1 localhost\n127.0.0.1 " + host + "\n");
        mounted_ = ::mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
    }
    ~HostOnLoopback() {
        if (mounted_) {
            ::umount("/etc/hosts");
        }
    }
    HostOnLoopback(const HostOnLoopback&) = delete;
    HostOnLoopback& operator=(const HostOnLoopback&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }

  private:
    bool mounted_ = false;
};

class QuitRun : public e2e::ProgramTest {};

TEST_F(QuitRun, EndsAtOnceWhileRequestsWaitOnSilentHosts) {
    // The update check goes to the product's own host, which no setting moves: that host is mapped here.
    const std::string update_host = host_of(runtime::default_base(runtime::Endpoint::product_api));
    test_support::SilentListener update_server(443);
    ASSERT_TRUE(update_server.listening()) << "port 443 on loopback is taken";
    const HostOnLoopback mapped(home_, update_host);
    ASSERT_TRUE(mapped.mounted()) << "cannot put a hosts file over /etc/hosts in the private mount namespace";
    test_support::SilentListener steam_api;
    ASSERT_TRUE(steam_api.listening());
    e2e::point_at(home_, runtime::Endpoint::steam_api, steam_api.url());

    e2e::CdpClient cdp;
    auto program = start_attached(cdp, {}, "quit.log");
    ASSERT_TRUE(program);
    ASSERT_TRUE(eventually([&] { return update_server.accepted() > 0; }, kStartLimit))
        << "step update check: the page's check never reached " << update_host << "\n"
        << program->log();
    // A page call that waits on the Web API, left pending.
    ASSERT_TRUE(cdp.evaluate("window.__LUMENHAVEN_IPC__.invoke('api_key_set', "
                             "{key: '0123456789ABCDEF0123456789ABCDEF'}).catch(() => {}), true",
                             e2e::kCallLimit)
                    .ok);
    ASSERT_TRUE(eventually([&] { return steam_api.accepted() > 0; }, kStartLimit))
        << "step page call: the key check never reached the Web API\n"
        << program->log();

    const auto asked = std::chrono::steady_clock::now();
    program->signal(SIGTERM);
    const auto ended = program->wait(kQuitBound);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    ASSERT_TRUE(ended.has_value()) << "step quit: still running " << kQuitBound.count()
                                   << " s after SIGTERM\n"
                                   << program->log();
    std::printf("quit with two requests out to silent hosts: %lld ms\n",
                static_cast<long long>(took.count()));
    EXPECT_EQ(*ended, 0) << program->log();
    EXPECT_EQ(program->log().find(kLeftRunning), std::string::npos)
        << "step quit: a task outlived the exit's bound (" << took.count() << " ms)\n"
        << program->log();
}

}  // namespace
