#pragma once
// A fixture that starts the real program in a private home and a private network, with the DevTools protocol
// open on a loopback port and every outside service pointed at a closed loopback port, and talks to its page.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "cdp_client.h"
#include "free_port.h"
#include "private_network.h"
#include "program.h"
#include "runtime/endpoints.h"
#include "runtime/http_client.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"

namespace e2e {

using namespace std::chrono_literals;

// Generous: a loaded two-core machine takes many seconds to start a web engine.
inline constexpr auto kStartLimit = 120s;
inline constexpr auto kCallLimit = 30s;
inline constexpr std::string_view kAppOrigin = "lumenhaven://localhost/";
inline constexpr std::string_view kIdentifier = "com.morvaine.lumenhaven";

// Polls `condition` every 200 ms until it holds or `limit` passes.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(200ms);
    }
    return condition();
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!network_is_private()) {
            GTEST_SKIP() << kPrivateNetworkNeeded;
        }
        ::mkdir(home_.runtime_dir().c_str(), 0700);
        home_.set_env("XDG_RUNTIME_DIR", home_.runtime_dir().string());
        home_.set_env("QT_QPA_PLATFORM", "offscreen");
        home_.set_env("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        if (::geteuid() == 0) {
            home_.set_env("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
        port_ = free_port();
        ASSERT_NE(port_, 0);
        home_.set_env("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_));
        // Every outside service points at a closed loopback port, so nothing the program starts leaves
        // this machine.
        for (std::size_t i = 0; i < runtime::endpoint_count; ++i) {
            home_.set_env(runtime::override_variable(static_cast<runtime::Endpoint>(i)),
                          "http://127.0.0.1:9");
        }
    }

    std::unique_ptr<e2e::Program> start(std::vector<std::string> extra, const std::string& log_name) {
        std::vector<std::string> argv{LUMENHAVEN_E2E_PROGRAM};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return std::make_unique<e2e::Program>(std::move(argv), home_.root() / log_name);
    }

    // Connects to the program's page once it exists and its bridge is defined; a target other than
    // `previous` (the page of an earlier run of the same process). Gives the target's address.
    std::optional<std::string> attach(e2e::CdpClient& cdp, e2e::Program& program,
                                      const std::string& previous = {}) {
        std::optional<std::string> target;
        const bool found = eventually(
            [&] {
                target =
                    program.running() ? e2e::find_page_target(port_, std::string(kAppOrigin)) : std::nullopt;
                return (target && *target != previous) || !program.running();
            },
            kStartLimit);
        if (!found || !target || *target == previous || !cdp.connect(*target, kCallLimit)) {
            return std::nullopt;
        }
        const bool ready = eventually(
            [&] {
                const auto answer = cdp.evaluate(
                    "document.readyState === 'complete' && typeof window.__LUMENHAVEN_IPC__ === 'object'",
                    kCallLimit);
                return answer.ok && answer.value == true;
            },
            kStartLimit);
        return ready ? target : std::nullopt;
    }

    std::string js(e2e::CdpClient& cdp, const std::string& expression) {
        const auto result = cdp.evaluate(expression, kCallLimit);
        return result.ok && result.value.is_string() ? result.value.get<std::string>()
                                                     : "evaluation failed: " + result.value.dump();
    }

    // A command's outcome as the page sees it: "resolved <json>" or "rejected <json>".
    std::string invoke(e2e::CdpClient& cdp, const std::string& command, const nlohmann::json& args = {}) {
        return js(cdp,
                  "window.__LUMENHAVEN_IPC__.invoke(" + nlohmann::json(command).dump() +
                      (args.is_null() ? std::string() : ", " + args.dump()) +
                      ").then(v => 'resolved ' + JSON.stringify(v), e => 'rejected ' + JSON.stringify(e))");
    }

    // The JSON a resolved command gave, or null (and a failure).
    nlohmann::json resolved(e2e::CdpClient& cdp, const std::string& command,
                            const nlohmann::json& args = {}) {
        const std::string outcome = invoke(cdp, command, args);
        if (!outcome.starts_with("resolved ")) {
            ADD_FAILURE() << command << ": " << outcome;
            return nullptr;
        }
        return nlohmann::json::parse(outcome.substr(9), nullptr, false);
    }

    // Plays the browser: follows `url` through any redirects and gives the page at the end.
    static std::string browse(const std::string& url) {
        runtime::HttpClient http;
        const auto page = test_support::run_awaitable(http.send(runtime::HttpRequest(url)));
        return page && page->status == 200 ? page->body : "no page";
    }

    // True once the page shows a new user's first gate, "Welcome to Lumenhaven".
    bool first_gate_shown(e2e::CdpClient& cdp) {
        return eventually(
            [&] {
                return js(cdp,
                          "String([...document.querySelectorAll('h1,h2')].some(h => h.textContent === "
                          "'Welcome to Lumenhaven'))") == "true";
            },
            kStartLimit);
    }

    test_support::TempHome home_;
    std::uint16_t port_ = 0;
};

}  // namespace e2e
