// The background work that start-up launches, with short injected periods: play sync keeps its rhythm
// through failures and records each one, but not the one that the exit's stop caused; the account refresh
// runs at once and again after each period; and the exit's stop ends them, also as lib::setup builds them.
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "account/refresh_task.h"
#include "lib/module_deps.h"
#include "lib/setup.h"
#include "play_sync/background_task.h"
#include "runtime/async/async.h"
#include "runtime/async/component.h"
#include "support/accounts_world.h"

namespace {

using accounts_test::kKeyAccount;
using accounts_test::kTokenAccount;
using accounts_test::World;
using namespace std::chrono_literals;

// Only a guard against a hang; a stop that needs it has failed.
constexpr auto kHangGuard = 30s;

// The tasks' own runtime and HTTP client, and the long-lived objects over them. The runtime's threads stop
// first, so a task that never ended cannot reach a client that is gone; the client's thread next, which
// completes onto the runtime's context; then that context's unrun handlers, while the client is still there.
class TaskLoop {
  public:
    explicit TaskLoop(World& w) : web_{http_, w.endpoints}, objects_(w.long_lived(&web_, &runtime_)) {}
    ~TaskLoop() {
        runtime_.stop();
        runtime_.join();
        http_.stop();
        runtime_.shutdown();
    }
    TaskLoop(const TaskLoop&) = delete;
    TaskLoop& operator=(const TaskLoop&) = delete;

    [[nodiscard]] lib::LongLived& objects() { return objects_; }
    [[nodiscard]] account::Deps account_deps() const { return lib::account_deps(objects_); }
    [[nodiscard]] play_sync::Deps play_sync_deps() const { return lib::play_sync_deps(objects_); }
    [[nodiscard]] runtime::Runtime& runtime() { return runtime_; }

  private:
    runtime::Runtime runtime_{runtime::RuntimeOptions{.io_threads = 2}};
    runtime::HttpClient http_;
    steam_api::Web web_;
    lib::LongLived objects_;
};

// Waits, up to a bound that only guards against a hang, until `done` holds.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

TEST(BackgroundTasks, PlaySyncKeepsItsRhythmThroughFailuresRecordsEachOneAndStopsAtTheExit) {
    World w;
    w.keys.put(kKeyAccount, "KEY");
    w.product.reply("PUT", "/lumenhaven/machine", 500);
    TaskLoop loop(w);
    runtime::ComponentList components;
    components.add(play_sync::background_task(w.db, loop.play_sync_deps(), {}, 1ms, 1ms));
    components.start();
    ASSERT_TRUE(eventually([&] { return w.log.lines().size() >= 3; }));
    EXPECT_TRUE(components.stop(kHangGuard).empty());

    const auto recorded = w.log.lines().size();
    for (const auto& line : w.log.lines()) {
        EXPECT_EQ(line, (std::pair<std::string, std::string>{"morvaine_error", "play_sync"}));
    }
    EXPECT_GE(w.product.requests("PUT", "/lumenhaven/machine").size(), recorded);
    // Ten periods later nothing more has run: no pass has recorded another failure, and the server has seen
    // one request per recorded pass and at most the one that the stop cut off, whose bytes were on their way
    // (a loaded server may read them only now).
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(w.log.lines().size(), recorded);
    EXPECT_LE(w.product.requests("PUT", "/lumenhaven/machine").size(), recorded + 1);
}

TEST(BackgroundTasks, APlaySyncPassThatTheExitCutsOffEndsAtOnceAndRecordsNothing) {
    World w;
    w.keys.put(kKeyAccount, "KEY");
    w.product.server().hold();  // the machine report is never answered
    TaskLoop loop(w);
    runtime::ComponentList components;
    components.add(play_sync::background_task(w.db, loop.play_sync_deps(), {}, 1ms, 1h));
    components.start();
    ASSERT_TRUE(eventually([&] { return w.product.requests("PUT", "/lumenhaven/machine").size() == 1; }));

    // Far inside the request's own time limit.
    EXPECT_TRUE(components.stop(3s).empty()) << "the pass outlived the exit's stop";
    EXPECT_TRUE(w.log.lines().empty()) << "recorded: " << w.log.lines().front().first;
    w.product.server().release();
}

TEST(BackgroundTasks, TheAccountRefreshRunsAtOnceAndAgainAfterEachPeriodUntilTheExit) {
    for (const auto period :
         {std::chrono::steady_clock::duration(1h), std::chrono::steady_clock::duration(1ms)}) {
        World w;
        w.keys.put(kTokenAccount, "tok");
        w.product.reply("GET", "/lumenhaven/account", 200, R"({"steamId":"9","features":["x"]})");
        TaskLoop loop(w);
        runtime::ComponentList components;
        components.add(account::refresh_task(loop.runtime(), w.app, w.db, loop.account_deps(), period));
        components.start();
        // An hour-long period still gives the first refresh at once.
        const std::size_t wanted = period == std::chrono::steady_clock::duration(1h) ? 1 : 3;
        ASSERT_TRUE(eventually([&] { return w.app.emitted().size() >= wanted; }));
        EXPECT_TRUE(components.stop(kHangGuard).empty());

        EXPECT_GE(w.product.requests("GET", "/lumenhaven/account").size(), wanted);
        EXPECT_EQ(w.features->snapshot(), std::vector<std::string>{"x"});
        EXPECT_TRUE(w.log.lines().empty());
    }
}

TEST(BackgroundTasks, SetupStartsTheBackgroundWorkAndTheExitStopsAllOfIt) {
    World w;
    w.product.reply("GET", "/lumenhaven/account", 200, R"({"steamId":"9","features":["x"]})");
    test_support::StartedApp<> started(w.endpoints);
    started.objects.keys.put(kTokenAccount, "tok");
    const std::vector<std::string> args = {"lumenhaven"};
    auto long_lived = started.objects.long_lived();
    // Setup gives the hook that arms its own quit timer.
    long_lived.start_quit_timer = nullptr;
    ASSERT_TRUE(started.setup_over(long_lived, args));

    // The refresh runs at once; play sync waits its first delay, and the quit timer waits to be armed.
    ASSERT_TRUE(eventually([&] { return !w.product.requests("GET", "/lumenhaven/account").empty(); }));
    ASSERT_TRUE(long_lived.start_quit_timer) << "open_steam_game can arm the quit timer";
    long_lived.start_quit_timer();
    EXPECT_TRUE(started.objects.components.stop(kHangGuard).empty());
    EXPECT_TRUE(started.app.exit_codes.empty()) << "the exit cancelled the armed quit timer";
    EXPECT_TRUE(w.product.requests("PUT", "/lumenhaven/machine").empty());
}

}  // namespace
