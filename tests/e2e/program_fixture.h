#pragma once
// A fixture that starts the real program in a private home and a private network, with the DevTools protocol
// open on a loopback port and every outside service pointed at a closed loopback port, and talks to its page.

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "cdp_client.h"
#include "context/identity.h"
#include "free_port.h"
#include "private_network.h"
#include "program.h"
#include "runtime/http/endpoints.h"
#include "runtime/http/http_client.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"

namespace e2e {

using namespace std::chrono_literals;

// Generous: a loaded two-core machine takes many seconds to start a web engine.
inline constexpr auto kStartLimit = 120s;
inline constexpr auto kCallLimit = 30s;
inline constexpr std::string_view kAppOrigin = "lumenhaven://localhost/";
// What the exit prints when a component outlived its bound and the process ended under it.
inline constexpr std::string_view kLeftRunning = "quitting while still running";
using context::kIdentifier;
// The signed-in user of the runs; also the id the key check asks about.
inline constexpr const char* kSteamId = "76561197960287930";
// Two friends of that user that the group and estimate runs add.
inline constexpr const char* kAlyx = "76561198000000101";
inline constexpr const char* kBarney = "76561198000000102";
// The engine resolves no name but localhost, so a page request to any outside host fails at once instead
// of waiting on a resolver that the private network cannot reach.
inline constexpr std::string_view kEngineFlags =
    "--disable-gpu --host-resolver-rules=\"MAP * ~NOTFOUND, EXCLUDE localhost\"";

// Steam's web addresses, which one fake Steam serves in a run.
inline constexpr std::array kSteamEndpoints{runtime::Endpoint::steam_api, runtime::Endpoint::steam_store,
                                            runtime::Endpoint::steam_media, runtime::Endpoint::steam_assets};

inline constexpr const char* kKeyringNeeded = "needs the private keyring session of with-keyring.sh";

// True inside with-keyring.sh's private keyring session, where a run's secrets go to a real keyring.
inline bool keyring_is_private() {
    return std::getenv("LUMENHAVEN_TEST_SECRET_SERVICE") != nullptr;
}

// Points the program started from `home` at `base` for each of `endpoints`.
inline void point_at(test_support::TempHome& home, std::span<const runtime::Endpoint> endpoints,
                     const std::string& base) {
    for (const auto endpoint : endpoints) {
        home.set_env(runtime::override_variable(endpoint), base);
    }
}

inline void point_at(test_support::TempHome& home, runtime::Endpoint endpoint, const std::string& base) {
    point_at(home, std::span(&endpoint, 1), base);
}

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

// Points a home at the program's run: its runtime folder, the offscreen platform and engine flags,
// DevTools on `port`, the recording stand-ins for the opener and the Steam launcher, and every outside
// service at a closed loopback port.
inline void prepare_program_home(test_support::TempHome& home, std::uint16_t port) {
    ::mkdir(home.runtime_dir().c_str(), 0700);
    home.set_env("XDG_RUNTIME_DIR", home.runtime_dir().string());
    home.set_env("QT_QPA_PLATFORM", "offscreen");
    home.set_env("QTWEBENGINE_CHROMIUM_FLAGS", std::string(kEngineFlags));
    // The system opener and the Steam launcher are recording stand-ins, first on PATH: what the
    // program asks them to open is written, one line per call, and nothing is opened.
    const auto bin = home.root() / "stand-ins";
    for (const char* name : {"xdg-open", "steam"}) {
        const auto script = bin / name;
        test_support::write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" +
                                             (home.root() / (std::string(name) + ".calls")).string() +
                                             "\"\n");
        ::chmod(script.c_str(), 0755);
    }
    const char* path = std::getenv("PATH");
    home.set_env("PATH", bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    if (::geteuid() == 0) {
        home.set_env("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    home.set_env("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port));
    // Every outside service points at a closed loopback port, so nothing the program starts leaves
    // this machine.
    for (std::size_t i = 0; i < runtime::kEndpointCount; ++i) {
        home.set_env(runtime::override_variable(static_cast<runtime::Endpoint>(i)), "http://127.0.0.1:9");
    }
}

// What the stand-in `name` ("xdg-open", "steam") of a prepared home was asked, one call per element.
inline std::vector<std::string> stand_in_calls(const test_support::TempHome& home, const std::string& name) {
    std::vector<std::string> calls;
    const auto file = home.root() / (name + ".calls");
    if (!std::filesystem::exists(file)) {
        return calls;
    }
    const std::string text = test_support::read_file(file);
    std::size_t start = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        calls.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return calls;
}

// Connects to the program's page once it exists and its bridge is defined; a target other than
// `previous` (the page of an earlier run of the same process). Gives the target's address.
inline std::optional<std::string> attach_page(e2e::CdpClient& cdp, e2e::Program& program, std::uint16_t port,
                                              const std::string& previous = {}) {
    std::optional<std::string> target;
    const bool found = eventually(
        [&] {
            target = program.running() ? e2e::find_page_target(port, std::string(kAppOrigin)) : std::nullopt;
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

// True once a page script giving a boolean gives true, within the start limit.
inline bool page_shows(e2e::CdpClient& cdp, const std::string& condition) {
    return eventually(
        [&] {
            const auto answer = cdp.evaluate(condition, kCallLimit);
            return answer.ok && answer.value == true;
        },
        kStartLimit);
}

// True once the page shows a new user's first gate, "Welcome to Lumenhaven".
inline bool first_gate_shown(e2e::CdpClient& cdp) {
    return page_shows(cdp,
                      "[...document.querySelectorAll('h1,h2')].some(h => h.textContent === "
                      "'Welcome to Lumenhaven')");
}

// Plays the browser: follows `url` through any redirects and gives the page at the end.
inline std::string browse_url(const std::string& url) {
    runtime::HttpClient http;
    const auto page = test_support::run_awaitable(http.send(runtime::HttpRequest(url)));
    return page && page->status == 200 ? page->body : "no page";
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!network_is_private()) {
            GTEST_SKIP() << kPrivateNetworkNeeded;
        }
        port_ = free_port();
        ASSERT_NE(port_, 0);
        prepare_program_home(home_, port_);
    }

    std::unique_ptr<e2e::Program> start(std::vector<std::string> extra, const std::string& log_name) {
        std::vector<std::string> argv{program_};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return std::make_unique<e2e::Program>(std::move(argv), home_.root() / log_name);
    }

    // Connects to the program's page once it exists and its bridge is defined; a target other than
    // `previous` (the page of an earlier run of the same process). Gives the target's address.
    std::optional<std::string> attach(e2e::CdpClient& cdp, e2e::Program& program,
                                      const std::string& previous = {}) {
        return attach_page(cdp, program, port_, previous);
    }

    // Starts the program and attaches `cdp` to its page; none, with the test failed, when either fails.
    std::unique_ptr<e2e::Program> start_attached(e2e::CdpClient& cdp, std::vector<std::string> extra,
                                                 const std::string& log_name) {
        auto program = start(std::move(extra), log_name);
        if (!program->started() || !attach(cdp, *program)) {
            ADD_FAILURE() << "the program did not start or shows no page: " << program->log();
            return nullptr;
        }
        return program;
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
    static std::string browse(const std::string& url) { return browse_url(url); }

    // Stores `key` (Steam must accept it) and signs the user in with Steam through the browser and the
    // program's local callback (the OpenID endpoint must point at a provider that confirms), until the
    // program knows the user. Done through the bridge, so the page's own queries do not see it before a
    // reload.
    ::testing::AssertionResult sign_in_with_key(e2e::CdpClient& cdp, const std::string& key) {
        const std::string stored = invoke(cdp, "api_key_set", {{"key", key}});
        if (stored != R"(resolved {"valid":true,"error":null})") {
            return ::testing::AssertionFailure() << "api_key_set: " << stored;
        }
        const auto login = resolved(cdp, "auth_sign_in_start");
        if (!login.is_string()) {
            return ::testing::AssertionFailure() << "auth_sign_in_start: " << login.dump();
        }
        if (const auto page = browse(login.get<std::string>()); page.find("signed in") == std::string::npos) {
            return ::testing::AssertionFailure() << "the callback answered: " << page;
        }
        if (!eventually([&] { return resolved(cdp, "auth_get_current_user").is_object(); }, kCallLimit)) {
            return ::testing::AssertionFailure() << "the program never knew the user";
        }
        return ::testing::AssertionSuccess();
    }

    // The program a run starts; a test that injects through the environment picks the test-bridge build.
    std::string program_ = LUMENHAVEN_E2E_PROGRAM;
    test_support::TempHome home_;
    std::uint16_t port_ = 0;
};

// A run whose secrets go to a real keyring: skipped outside the private keyring session.
class KeyringProgramTest : public ProgramTest {
  protected:
    void SetUp() override {
        if (!keyring_is_private()) {
            GTEST_SKIP() << kKeyringNeeded;
        }
        ProgramTest::SetUp();
    }
};

}  // namespace e2e
