// Figures of the real program, started as a user starts it against a private home folder: cold start to
// document.readyState "complete" in the main window (from the spawn, through the single-instance check,
// setup and the page load), the round trip of 1,000 ping calls from the page through the real bridge and
// dispatcher, and the resident memory of all its processes once idle. The page is driven over the
// DevTools protocol on 127.0.0.1. Like the real-program tests it runs only in a private network (make bench
// starts it through tests/e2e/in-private-network.sh). Usage: lumenhaven_program_bench [PROGRAM]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "cdp_client.h"
#include "figures.h"
#include "free_port.h"
#include "private_network.h"
#include "program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : LUMENHAVEN_PROGRAM;
    if (!e2e::network_is_private()) {
        std::fprintf(stderr, "%s\n", e2e::kPrivateNetworkNeeded);
        return 1;
    }
    char pattern[] = "/tmp/lumenhaven-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const fs::path root = pattern;
    fs::create_directories(root / "home");
    ::mkdir((root / "run").c_str(), 0700);
    ::setenv("HOME", (root / "home").c_str(), 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        ::unsetenv(name);
    }
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    if (::geteuid() == 0) {
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    }
    const std::uint16_t port = e2e::free_port();
    ::setenv("QTWEBENGINE_REMOTE_DEBUGGING", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);

    const auto spawned = Clock::now();
    e2e::Program running({program}, root / "program.log");
    e2e::CdpClient cdp;
    std::optional<std::string> target;
    while (!target && running.running() && Clock::now() - spawned < 120s) {
        target = e2e::find_page_target(port, "lumenhaven://localhost/");
        std::this_thread::sleep_for(10ms);
    }
    bool complete = false;
    if (target && cdp.connect(*target, 30s)) {
        while (!complete && Clock::now() - spawned < 120s) {
            const auto ready = cdp.evaluate("document.readyState === 'complete'", 30s);
            complete = ready.ok && ready.value == true;
            if (!complete) {
                std::this_thread::sleep_for(5ms);
            }
        }
    }
    if (!complete) {
        std::fprintf(stderr, "the page did not load:\n%s\n", running.log().c_str());
        return 1;
    }
    const auto cold = std::chrono::duration<double, std::milli>(Clock::now() - spawned).count();
    std::printf("cold start to document.readyState complete: %.0f ms (polled every 5-10 ms)\n", cold);

    // The bridge's global appears once the page's web channel is connected, which may follow the load.
    bool bridge = false;
    while (!bridge && Clock::now() - spawned < 120s) {
        const auto defined = cdp.evaluate("typeof window.__LUMENHAVEN_IPC__ === 'object'", 30s);
        bridge = defined.ok && defined.value == true;
        if (!bridge) {
            std::this_thread::sleep_for(5ms);
        }
    }
    const auto times = cdp.evaluate(e2e::invoke_loop_script("ping"), 120s);
    if (times.ok && times.value.is_array() && !times.value.empty()) {
        const auto values = times.value.get<std::vector<double>>();
        std::printf("ping round trip through the program's bridge, %zu calls: median %.3f ms, p99 %.3f ms\n",
                    values.size(), e2e::percentile(values, 0.5), e2e::percentile(values, 0.99));
    } else {
        std::fprintf(stderr, "ping loop failed: %s\n", times.value.dump().c_str());
    }

    std::this_thread::sleep_for(5s);
    std::printf("idle resident memory, all processes, 5 s after the calls: %.1f MiB\n",
                static_cast<double>(e2e::tree_rss_kb(running.pid())) / 1024.0);
    running.signal(SIGTERM);
    const auto code = running.wait(60s);
    std::printf("exit after SIGTERM: %s\n", code ? std::to_string(*code).c_str() : "still running");
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
