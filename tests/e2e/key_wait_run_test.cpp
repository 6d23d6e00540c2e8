// The quit of a user whose keyring stopped answering after start-up refused its unlock: the key cache stays
// cold, so the page's next use of the Steam Web API key runs the key store's tool, which never answers. The
// program must go on answering the page meanwhile, and SIGTERM must still end it at once, the tool with it.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "program_fixture.h"
#include "support/temp_home.h"

// Named: the test binary is built as one unit with the other runs, whose figures share these names.
namespace key_wait_run {
namespace {

using namespace std::chrono_literals;
using e2e::eventually;
using e2e::kLeftRunning;
using e2e::kStartLimit;

// The quit the user should see while the key store waits.
constexpr auto kQuitBound = e2e::kQuitLimit;
// How long the test waits for a quit that takes too long, to report its figure.
constexpr auto kQuitWait = 10s;

class KeyWaitRun : public e2e::ProgramTest {
  protected:
    // A secret-tool first on PATH: refuses every call while `refuse` exists (a refused unlock), then
    // writes its pid to `waiting` and never answers.
    void install_tool() {
        const auto bin = home_.root() / "stand-ins";
        const auto script = bin / "secret-tool";
        test_support::write_file(script, "#!/bin/sh\nif [ -e '" + refuse().string() +
                                             "' ]; then echo 'secret-tool: Cannot unlock' >&2; exit 1; fi\n"
                                             "printf '%s' $$ > '" +
                                             waiting().string() + ".part'\nmv '" + waiting().string() +
                                             ".part' '" + waiting().string() + "'\nexec sleep 3600\n");
        ::chmod(script.c_str(), 0755);
        test_support::write_file(refuse(), "");
    }
    [[nodiscard]] std::filesystem::path refuse() const { return home_.root() / "refuse"; }
    [[nodiscard]] std::filesystem::path waiting() const { return home_.root() / "waiting"; }
    [[nodiscard]] pid_t waiting_pid() const {
        return std::filesystem::exists(waiting())
                   ? static_cast<pid_t>(std::stol(test_support::read_file(waiting())))
                   : 0;
    }
};

TEST_F(KeyWaitRun, AnswersThePageAndQuitsAtOnceWhileAKeyReadWaits) {
    install_tool();
    e2e::CdpClient cdp;
    auto program = start_attached(cdp, {}, "key_wait.log");
    ASSERT_TRUE(program);
    // Start-up's reads were refused; from now on the keyring never answers.
    std::filesystem::remove(refuse());
    // More calls that read the key than the program has io threads, left pending.
    ASSERT_TRUE(
        cdp.evaluate("for (let i = 0; i < 16; ++i) { window.__LUMENHAVEN_IPC__.invoke('api_key_status')"
                     ".catch(() => {}); } true",
                     e2e::kCallLimit)
            .ok);
    ASSERT_TRUE(eventually([&] { return waiting_pid() != 0; }, kStartLimit))
        << "step key read: the key store's tool never ran\n"
        << program->log();
    const pid_t tool = waiting_pid();

    // Another command is answered while the key read waits.
    const auto status = invoke(cdp, "remote_status");
    EXPECT_TRUE(status.starts_with("resolved ")) << "step other command: " << status << "\n"
                                                 << program->log();

    const auto [ended, took] = program->quit(SIGTERM, kQuitWait);
    ASSERT_TRUE(ended.has_value()) << "step quit: still running " << kQuitWait.count() << " s after SIGTERM\n"
                                   << program->log();
    std::printf("quit while a key read waits: %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_LT(took, kQuitBound) << program->log();
    EXPECT_EQ(*ended, 0) << program->log();
    EXPECT_EQ(program->log().find(kLeftRunning), std::string::npos) << program->log();
    EXPECT_TRUE(eventually([&] { return ::kill(tool, 0) != 0 && errno == ESRCH; }, 2s))
        << "the key store's tool was left running";
    if (::kill(tool, 0) == 0) {
        ::kill(tool, SIGKILL);
    }
}

}  // namespace
}  // namespace key_wait_run
