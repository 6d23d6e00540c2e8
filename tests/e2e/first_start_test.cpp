// The program as a new user meets it: the installed program (make install's tree), started under a real X
// server from an empty home, shows its first gate in a visible window and ends in order on SIGTERM.
// tests/install/check-first-start.sh installs the tree and runs this under Xvfb; the program's path comes
// in LUMENHAVEN_FIRST_START_PROGRAM.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "program_fixture.h"

namespace {

using namespace std::chrono_literals;

// The orderly exit waits at most 5 s for the lighting manager; the rest of the teardown is quick.
constexpr auto kExitBound = 10s;

TEST(FirstStart, TheInstalledProgramShowsTheFirstGateAndEndsOnSigterm) {
    const char* installed = std::getenv("LUMENHAVEN_FIRST_START_PROGRAM");
    ASSERT_NE(installed, nullptr) << "run by tests/install/check-first-start.sh, which names the program";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under an X server (xvfb-run)";
    if (!e2e::network_is_private()) {
        GTEST_SKIP() << e2e::kPrivateNetworkNeeded;
    }
    // An empty home as a new user has it; only what a test must have is set: the runtime folder, the
    // DevTools port on loopback, and the engine's sandbox off where the test runs as root.
    test_support::TempHome home;
    ::mkdir(home.runtime_dir().c_str(), 0700);
    home.set_env("XDG_RUNTIME_DIR", home.runtime_dir().string());
    home.set_env("QT_QPA_PLATFORM", std::nullopt);
    home.set_env("QTWEBENGINE_CHROMIUM_FLAGS", std::string(e2e::kEngineFlags));
    if (::geteuid() == 0) {
        home.set_env("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    const std::uint16_t port = e2e::free_port();
    ASSERT_NE(port, 0);
    home.set_env("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port));

    e2e::Program program({installed}, home.root() / "first-start.log");
    ASSERT_TRUE(program.started()) << "step start: " << installed << " did not start";
    e2e::CdpClient cdp;
    ASSERT_TRUE(e2e::attach_page(cdp, program, port)) << "step page: no page\n" << program.log();
    EXPECT_TRUE(e2e::first_gate_shown(cdp)) << "step first gate: the page never showed it\n" << program.log();
    EXPECT_TRUE(e2e::page_shows(cdp, "document.visibilityState === 'visible'"))
        << "step window: the window is not shown";

    program.signal(SIGTERM);
    const auto ended = program.wait(kExitBound);
    ASSERT_TRUE(ended.has_value()) << "step exit: SIGTERM did not end the program within "
                                   << kExitBound.count() << " s\n"
                                   << program.log();
    EXPECT_EQ(*ended, 0) << "step exit: status\n" << program.log();
}

}  // namespace
