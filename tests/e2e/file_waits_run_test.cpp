// A file that never ends where the program reads one: a FIFO where Steam keeps an app manifest. The page's
// installed-games reads answer at once without that game while other calls go on, and SIGTERM ends the
// program within the quit bound, every task ended rather than left to the exit's bound.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "program_fixture.h"
#include "support/fifo.h"
#include "support/steam_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::kStartLimit;

// The quit a user expects; a program that waits out the exit's own bound (5 s) is far past it.
constexpr auto kQuitLimit = e2e::kQuitLimit;
// Only a guard against a program that never ends.
constexpr auto kQuitBound = 20s;
// What the exit prints when work outlived its bound and the process ended under it.
constexpr std::string_view kLeftRunning = "quitting while still running";

class FileWaitsRun : public e2e::ProgramTest {};

TEST_F(FileWaitsRun, AFifoManifestHoldsNeitherThePageNorTheQuit) {
    const auto tree = test_support::make_steam_tree(home_.root());
    fs::create_directories(home_.home() / ".steam");
    fs::create_directory_symlink(tree.steam_dir, home_.home() / ".steam/steam");
    test_support::Fifo fifo(test_support::manifest_path(tree, 999));

    e2e::CdpClient cdp;
    auto program = start_attached(cdp, {}, "file_waits.log");
    ASSERT_TRUE(program);
    // More reads at once than the program has io threads on most machines.
    const auto reads = cdp.evaluate(
        "Promise.all(Array.from({length: 16}, () => window.__LUMENHAVEN_IPC__.invoke('installed_games_get')))"
        ".then(lists => lists.every(games => games.some(g => g.app_id === 440) &&"
        " !games.some(g => g.app_id === 999)))",
        5s);
    EXPECT_TRUE(reads.ok && reads.value == true) << "step reads: " << reads.value.dump() << "\n"
                                                 << program->log();
    const auto status = cdp.evaluate(
        "window.__LUMENHAVEN_IPC__.invoke('remote_status').then(s => typeof s.enabled === 'boolean')", 5s);
    EXPECT_TRUE(status.ok && status.value == true) << "step remote_status: " << status.value.dump();

    const auto [ended, took] = program->quit(SIGTERM, kQuitBound);
    // Whatever still waits on the FIFO is let go, so that a failing run ends.
    fifo.release_waiters();
    ASSERT_TRUE(ended.has_value()) << "step quit: still running " << kQuitBound.count()
                                   << " s after SIGTERM\n"
                                   << program->log();
    std::printf("quit with a FIFO manifest: %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_LT(took, kQuitLimit) << program->log();
    EXPECT_EQ(*ended, 0) << program->log();
    EXPECT_EQ(program->log().find(kLeftRunning), std::string::npos) << program->log();
}

}  // namespace
