// The real program, started as users start it, driven through its page over the DevTools protocol: the
// page comes from the embedded table, commands go through the real bridge to the dispatcher, a second
// start hands over to the first, and a termination signal ends it in order.
#include <csignal>
#include <filesystem>
#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cdp_client.h"
#include "program.h"
#include "runtime/endpoints.h"
#include "support/temp_home.h"
#include "updater/base64.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: a loaded two-core machine takes many seconds to start a web engine.
constexpr auto kStartLimit = 120s;
constexpr auto kCallLimit = 30s;
constexpr std::string_view kAppOrigin = "lumenhaven://localhost/";
constexpr std::string_view kIdentifier = "com.morvaine.lumenhaven";

// A port that was free a moment ago on 127.0.0.1.
std::uint16_t free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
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

// The <title> of the page as the build left it in dist/.
std::string built_title() {
    const std::string html = test_support::read_file(fs::path(LUMENHAVEN_E2E_DIST) / "index.html");
    std::smatch match;
    static const std::regex title("<title>([^<]*)</title>");
    return std::regex_search(html, match, title) ? match[1].str() : std::string();
}

class ProgramRun : public ::testing::Test {
  protected:
    void SetUp() override {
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
            home_.set_env(runtime::override_variable(static_cast<runtime::Endpoint>(i)), "http://127.0.0.1:9");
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

    test_support::TempHome home_;
    std::uint16_t port_ = 0;
};

TEST_F(ProgramRun, ServesThePageAnswersThroughTheBridgeHandsOverASecondStartAndExitsInOrder) {
    // Started by the login item: hidden until the second start below brings it forward.
    auto first = start({"--background"}, "first.log");
    ASSERT_TRUE(first->started());
    e2e::CdpClient cdp;
    const auto page = attach(cdp, *first);
    ASSERT_TRUE(page) << first->log();

    // The page is the embedded build: its document, and scripts only from the app origin.
    EXPECT_EQ(js(cdp, "location.href"), std::string(kAppOrigin) + "index.html");
    EXPECT_EQ(js(cdp, "document.title"), built_title());
    EXPECT_EQ(js(cdp, R"JS((() => {
        const scripts = [...document.scripts].map(s => s.src).filter(s => s);
        if (scripts.length === 0) return 'no scripts';
        const foreign = scripts.filter(s => !s.startsWith('lumenhaven://localhost/'));
        return foreign.length ? 'foreign: ' + foreign.join(' ') : 'ok';
      })())JS"),
              "ok");
    EXPECT_TRUE(eventually(
        [&] { return js(cdp, "String(document.getElementById('root')?.childElementCount > 0)") == "true"; },
        kCallLimit))
        << "the bundle rendered into the page";

    // Calls through the real bridge and dispatcher; member order is part of the answer.
    EXPECT_EQ(js(cdp, "window.__LUMENHAVEN_IPC__.invoke('ping').then(v => JSON.stringify(v))"),
              R"({"version":"0.6.0","name":"Lumenhaven"})");
    const std::string settle =
        ".then(v => 'resolved ' + JSON.stringify(v), e => 'rejected ' + JSON.stringify(e))";
    EXPECT_EQ(js(cdp, "window.__LUMENHAVEN_IPC__.invoke('Ping')" + settle),
              R"(rejected "Command Ping not found")");
    EXPECT_EQ(js(cdp, "window.__LUMENHAVEN_IPC__.invoke('plugin:fs|read_file')" + settle),
              R"(rejected "Command plugin:fs|read_file not allowed by ACL")");
    EXPECT_EQ(js(cdp, "window.__LUMENHAVEN_IPC__.invoke('plugin:app|version')" + settle),
              R"(resolved "0.6.0")");

    // Setup ran against the private home: the database and the log folder exist.
    const fs::path data = home_.data_home() / kIdentifier;
    EXPECT_TRUE(fs::is_regular_file(data / "lumenhaven.db"));
    EXPECT_TRUE(fs::is_directory(data / "logs"));

    EXPECT_EQ(js(cdp, "document.visibilityState"), "hidden") << "--background keeps the window hidden";
    auto second = start({}, "second.log");
    ASSERT_TRUE(second->started());
    const auto handed_over = second->wait(kStartLimit);
    ASSERT_TRUE(handed_over.has_value()) << "the second start did not end";
    EXPECT_EQ(*handed_over, 0) << second->log();
    EXPECT_TRUE(eventually([&] { return js(cdp, "document.visibilityState") == "visible"; }, kCallLimit))
        << "the second start shows the running program's window";
    EXPECT_TRUE(first->running()) << first->log();

    // A new user's first gate, painted by the real engine, kept as an artifact of the run.
    EXPECT_TRUE(eventually(
        [&] {
            return js(cdp,
                      "String([...document.querySelectorAll('h1,h2')].some(h => h.textContent === "
                      "'Welcome to Lumenhaven'))") == "true";
        },
        kStartLimit))
        << "the first gate is shown: " << js(cdp, "document.body.innerText");
    const auto shot = cdp.call("Page.captureScreenshot", {{"format", "png"}}, kCallLimit);
    ASSERT_TRUE(shot.ok) << shot.value.dump();
    const auto png = updater::decode_base64(shot.value.value("data", std::string()));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    fs::create_directories(LUMENHAVEN_E2E_ARTIFACTS);
    test_support::write_file(fs::path(LUMENHAVEN_E2E_ARTIFACTS) / "first-gate.png", *png);

    // A restart from the page runs the program again in the same process, and the new run becomes the
    // running instance instead of handing over to the dying one.
    // The run may end before the call's answer, or this evaluation's, gets out: the call is made after the
    // evaluation has returned and is not awaited.
    EXPECT_EQ(js(cdp,
                 "setTimeout(() => window.__LUMENHAVEN_IPC__.invoke('plugin:process|restart'), 200), "
                 "'scheduled'"),
              "scheduled");
    e2e::CdpClient restarted;
    ASSERT_TRUE(attach(restarted, *first, *page)) << first->log();
    EXPECT_EQ(js(restarted, "window.__LUMENHAVEN_IPC__.invoke('ping').then(v => JSON.stringify(v))"),
              R"({"version":"0.6.0","name":"Lumenhaven"})");
    EXPECT_TRUE(fs::exists(home_.runtime_dir() / (std::string(kIdentifier) + ".sock")));

    // SIGTERM is an orderly exit: code 0, and the window state is saved on the way out.
    first->signal(SIGTERM);
    const auto ended = first->wait(kStartLimit);
    ASSERT_TRUE(ended.has_value()) << "SIGTERM did not end the program";
    EXPECT_EQ(*ended, 0) << first->log();
    const fs::path state_file = home_.config_home() / kIdentifier / ".window-state.json";
    ASSERT_TRUE(fs::is_regular_file(state_file));
    const auto state = nlohmann::json::parse(test_support::read_file(state_file), nullptr, false);
    ASSERT_TRUE(state.is_object());
    EXPECT_TRUE(state.contains("main")) << state.dump();
    EXPECT_FALSE(fs::exists(home_.runtime_dir() / (std::string(kIdentifier) + ".sock")))
        << "the instance socket is removed at exit";
}

}  // namespace
