// Files that never end and scans that never return hold neither the io threads nor the pool's short jobs:
// while the page's installed-games reads wait on them, other calls are answered, and a stop ends the reads.
#include <chrono>
#include <deque>
#include <filesystem>
#include <latch>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "runtime/async/async.h"
#include "runtime/async/task_group.h"
#include "runtime/command/dispatcher.h"
#include "support/fake_app.h"
#include "support/fifo.h"
#include "support/steam_tree.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kInstalledReads = 8;

// A home whose Steam folder is the fixture tree.
struct SteamHome {
    SteamHome() {
        fs::create_directories(home.home() / ".steam");
        fs::create_directory_symlink(tree.steam_dir, home.home() / ".steam/steam");
    }
    test_support::TempHome home;
    test_support::SteamTree tree = test_support::make_steam_tree(home.root());
};

// The page's calls over what setup made, as the shell dispatches them.
struct Page {
    explicit Page(test_support::StartedApp<>& started) : started_(started) {
        auto rows = started.setup(std::vector<std::string>{"lumenhaven"});
        EXPECT_TRUE(rows) << (rows ? "" : rows.error());
        if (rows) {
            dispatcher.emplace(std::move(*rows), started.app, started.objects.long_lived().record, commands);
        }
    }
    // The calls come first: a call still waiting when the test ends holds what they refer to.
    ~Page() {
        commands.stop();
        EXPECT_TRUE(commands.join(std::chrono::steady_clock::now() + 10s));
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    test_support::CallProbe& call(const std::string& name,
                                  const nlohmann::json& args = nlohmann::json::object()) {
        auto& probe = probes.emplace_back();
        EXPECT_TRUE(dispatcher && dispatcher->dispatch(probe.call(name, args.dump()))) << name;
        return probe;
    }
    // Every installed-games read that the page sends at once.
    std::vector<test_support::CallProbe*> installed_games_reads() {
        std::vector<test_support::CallProbe*> reads;
        for (int i = 0; i < kInstalledReads; ++i) {
            reads.push_back(&call("installed_games_get"));
        }
        return reads;
    }
    // Calls that need neither the io threads' nor the pool's scans: they are answered beside the reads.
    void expect_other_calls_answered() {
        auto& status = call("remote_status");
        auto& open = call("open_external", {{"url", "https://x.test"}});
        const auto status_reply = status.wait(3s);
        const auto open_reply = open.wait(3s);
        EXPECT_TRUE(status_reply && status_reply->ok) << "remote_status went unanswered";
        EXPECT_TRUE(open_reply && open_reply->ok) << "open_external went unanswered";
    }

    test_support::StartedApp<>& started_;
    runtime::TaskGroup commands{started_.objects.runtime, "commands"};
    std::optional<runtime::Dispatcher> dispatcher;
    std::deque<test_support::CallProbe> probes;
};

// Lets go, at the end of a test, of whatever still waits on the FIFO, so that a failure ends.
struct ReleasedAtEnd {
    ~ReleasedAtEnd() { fifo.release_waiters(); }
    test_support::Fifo& fifo;
};

bool lists_app(const std::string& reply, std::uint32_t app_id) {
    for (const auto& game : nlohmann::json::parse(reply)) {
        if (game.at("app_id") == app_id) {
            return true;
        }
    }
    return false;
}

// A FIFO where a manifest should be: each read answers at once without that manifest, and the other
// calls are answered beside them.
TEST(StuckFiles, InstalledGamesReadsSkipAFifoManifestAndLeaveTheOtherCallsAnswered) {
    SteamHome steam;
    test_support::Fifo fifo(test_support::manifest_path(steam.tree, 999));
    test_support::StartedApp<> started;
    Page page(started);
    const ReleasedAtEnd released{fifo};

    const auto reads = page.installed_games_reads();
    page.expect_other_calls_answered();
    for (auto* read : reads) {
        const auto reply = read->wait(3s);
        ASSERT_TRUE(reply) << "an installed-games read waits on the FIFO";
        ASSERT_TRUE(reply->ok) << reply->json;
        EXPECT_TRUE(lists_app(reply->json, 440));
        EXPECT_FALSE(lists_app(reply->json, 999));
    }
}

// Scans that never return (a library on a mount that stopped answering) hold only the pool's scan lane: the
// page's installed-games reads queue behind four of them while remote_status and open_external are
// answered, and the calls' stop ends every read at once.
TEST(StuckFiles, StuckScansHoldNeitherTheOtherCallsNorTheStop) {
    SteamHome steam;
    test_support::StartedApp<> started;
    auto& runtime = started.objects.runtime;
    // Shared with the scans, which the lane may leave running past the test's own objects.
    auto release = std::make_shared<std::latch>(1);
    auto running = std::make_shared<std::latch>(static_cast<std::ptrdiff_t>(runtime::kScanLaneLimit));
    runtime::TaskGroup size_scans(runtime, "size scans");
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(size_scans.spawn([&runtime, release, running]() -> boost::asio::awaitable<void> {
            // Named: g++ 12 destroys a temporary lambda with captures inside a co_await expression twice.
            auto stuck = [release, running] {
                running->count_down();
                release->wait();
            };
            co_await runtime.run_scan(std::move(stuck));
        }));
    }
    running->wait();
    {
        Page page(started);
        const auto reads = page.installed_games_reads();
        page.expect_other_calls_answered();
        for (auto* read : reads) {
            EXPECT_TRUE(read->replies().empty()) << "a read went past the stuck scans";
        }

        page.commands.stop();
        EXPECT_TRUE(page.commands.join(std::chrono::steady_clock::now() + 2s))
            << "a stopped read waits for its scan";
        for (auto* read : reads) {
            ASSERT_EQ(read->replies().size(), 1U);
            EXPECT_FALSE(read->replies().front().ok);
        }
    }
    size_scans.stop();
    EXPECT_TRUE(size_scans.join(std::chrono::steady_clock::now() + 2s)) << "a stopped scan held its caller";
    release->count_down();
}

}  // namespace
