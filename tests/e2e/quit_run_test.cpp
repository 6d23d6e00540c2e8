// The quit of a user whose network swallows requests (a captive portal, a firewall that drops packets, a
// stalled proxy): the program's own update check and a page call both wait on hosts that accept and never
// answer, and SIGTERM still ends the program at once, every task ended rather than left to the exit's bound.
// A signed-in user's quit too, while the account refresh that every start sends waits on such a host.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "program_fixture.h"
#include "runtime/http/endpoints.h"
#include "support/silent_listener.h"
#include "support/temp_home.h"

namespace {

using namespace std::chrono_literals;
using e2e::eventually;
using e2e::kLeftRunning;
using e2e::kStartLimit;

// Far inside the requests' own time limits (30 s for the update manifest) and past the exit's bound for a
// component that does not end (5 s), so only a quit that ends its requests passes.
constexpr auto kQuitBound = 10s;

// The host of an https base address ("https://api.example.com/path" gives "api.example.com").
std::string host_of(std::string_view base) {
    base.remove_prefix(base.find("://") + 3);
    return std::string(base.substr(0, base.find_first_of("/:")));
}

// Resolves `hosts` to 127.0.0.1 for the program that the calling thread starts, as a captive portal's
// resolver does, through a hosts file over /etc/hosts. The file goes into a mount namespace made here for
// the calling thread alone (mounts private, so nothing propagates back), never into the one the test was
// started in: run as root under `unshare -n` alone, that one is the machine's, and a killed test would
// leave its file there. The thread returns to its namespace when this ends; refusal() says why nothing
// was mounted.
class HostOnLoopback {
  public:
    HostOnLoopback(const test_support::TempHome& home, const std::vector<std::string>& hosts) {
        outer_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (outer_ < 0) {
            refusal_ = failed("cannot note this thread's mount namespace");
            return;
        }
        if (::unshare(CLONE_NEWNS) != 0) {
            refusal_ = failed("refusing to cover /etc/hosts: cannot make a mount namespace of its own");
            return;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            refusal_ = failed("refusing to cover /etc/hosts: cannot make its own mount namespace private");
            return;
        }
        std::string text = "127.0.0.1 localhost\n";
        for (const auto& host : hosts) {
            text += "127.0.0.1 " + host + "\n";
        }
        const auto file = home.root() / "hosts";
        test_support::write_file(file, text);
        if (::mount(file.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
            refusal_ = failed("cannot put a hosts file over /etc/hosts in its own mount namespace");
            return;
        }
        mounted_ = true;
    }
    ~HostOnLoopback() {
        if (mounted_) {
            ::umount("/etc/hosts");
        }
        if (outer_ >= 0) {
            (void)::setns(outer_, CLONE_NEWNS);
            ::close(outer_);
        }
    }
    HostOnLoopback(const HostOnLoopback&) = delete;
    HostOnLoopback& operator=(const HostOnLoopback&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] const std::string& refusal() const { return refusal_; }

  private:
    static std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

    int outer_ = -1;
    bool mounted_ = false;
    std::string refusal_;
};

// A stand-in for the key store's tool, first on PATH (the prepared home's stand-ins), that holds a device
// token and a Steam Web API key: the user is signed in to the product service and has a key.
void signed_in_key_store(const test_support::TempHome& home) {
    const auto tool = home.root() / "stand-ins" / "secret-tool";
    // Called as `secret-tool VERB service ID account NAME`; a stored secret comes from `store` on stdin.
    test_support::write_file(tool,
                             "#!/bin/sh\n"
                             "case \"$1:$5\" in\n"
                             "  lookup:device-token) printf '%s' e2e-device-token ;;\n"
                             "  lookup:steam-api-key) printf '%s' 0123456789ABCDEF0123456789ABCDEF ;;\n"
                             "  lookup:*) exit 1 ;;\n"
                             "  *) cat >/dev/null ;;\n"
                             "esac\n");
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
}

// Every line of the program's error log so far, its files in name order.
std::string error_log_text(const test_support::TempHome& home) {
    const auto folder = home.data_home() / std::string(e2e::kIdentifier) / "logs";
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::ranges::sort(files);
    std::string text;
    for (const auto& file : files) {
        text += test_support::read_file(file);
    }
    return text;
}

class QuitRun : public e2e::ProgramTest {};

TEST_F(QuitRun, EndsAtOnceWhileRequestsWaitOnSilentHosts) {
    // The update check goes to the product's own host, which no setting moves: that host is mapped here.
    const std::string update_host = host_of(runtime::default_base(runtime::Endpoint::product_api));
    test_support::SilentListener update_server(443);
    ASSERT_TRUE(update_server.listening()) << "port 443 on loopback is taken";
    const HostOnLoopback mapped(home_, {update_host});
    ASSERT_TRUE(mapped.mounted()) << mapped.refusal();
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

    const auto [ended, took] = program->quit(SIGTERM, kQuitBound);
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

TEST_F(QuitRun, SignedInUsersQuitEndsTheBackgroundPassesAtOnce) {
    ASSERT_NO_FATAL_FAILURE(signed_in_key_store(home_));
    // The product's host (the update check) and Steam's, all on loopback where nothing answers; the account
    // refresh goes to the product service, here a listener of its own, so its connection shows.
    const std::string product_host = host_of(runtime::default_base(runtime::Endpoint::product_api));
    const std::string steam_host = host_of(runtime::default_base(runtime::Endpoint::steam_api));
    test_support::SilentListener https_server(443);
    ASSERT_TRUE(https_server.listening()) << "port 443 on loopback is taken";
    const HostOnLoopback mapped(home_, {product_host, steam_host});
    ASSERT_TRUE(mapped.mounted()) << mapped.refusal();
    test_support::SilentListener product;
    test_support::SilentListener steam;
    ASSERT_TRUE(product.listening() && steam.listening());
    e2e::point_at(home_, runtime::Endpoint::product_api, product.url());
    e2e::point_at(home_, e2e::kSteamEndpoints, steam.url());

    e2e::CdpClient cdp;
    auto program = start_attached(cdp, {}, "signed-in-quit.log");
    ASSERT_TRUE(program);
    ASSERT_TRUE(eventually([&] { return product.accepted() > 0; }, kStartLimit))
        << "step account refresh: it never reached the product service\n"
        << program->log();
    std::this_thread::sleep_for(1500ms);
    const std::string logged = error_log_text(home_);

    const auto [ended, took] = program->quit(SIGTERM, kQuitBound);
    ASSERT_TRUE(ended.has_value()) << "step quit: still running " << kQuitBound.count()
                                   << " s after SIGTERM\n"
                                   << program->log();
    std::printf("signed-in quit with the account refresh out to a silent host: %lld ms\n",
                static_cast<long long>(took.count()));
    EXPECT_LT(took, e2e::kQuitLimit) << program->log();
    EXPECT_EQ(*ended, 0) << program->log();
    EXPECT_EQ(program->log().find(kLeftRunning), std::string::npos)
        << "step quit: a task outlived the exit's bound (" << took.count() << " ms)\n"
        << program->log();
    EXPECT_EQ(error_log_text(home_), logged) << "the quit wrote to the error log";
}

}  // namespace
