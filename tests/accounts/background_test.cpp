// The background tasks that start-up launches, with short injected periods: play sync keeps its rhythm
// through failures and records each one; the account refresh runs at once and again after each period.
#include <chrono>
#include <functional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "account/commands.h"
#include "accounts/world.h"
#include "lib/module_deps.h"
#include "play_sync/commands.h"

namespace {

using accounts_test::kKeyAccount;
using accounts_test::kTokenAccount;
using accounts_test::World;
using namespace std::chrono_literals;

// Runs tasks on a loop of its own with an HTTP client of its own. The destructor stops the loop before the
// client goes, and the loop goes last, so a task that never ends cannot reach a client that is gone.
class TaskLoop {
  public:
    explicit TaskLoop(World& w) : web_{http_, w.endpoints}, objects_(w.long_lived(&web_)) {}
    ~TaskLoop() {
        loop_.stop();
        if (runner_.joinable()) {
            runner_.join();
        }
    }
    TaskLoop(const TaskLoop&) = delete;
    TaskLoop& operator=(const TaskLoop&) = delete;

    [[nodiscard]] account::Deps account_deps() const { return lib::account_deps(objects_); }
    [[nodiscard]] play_sync::Deps play_sync_deps() const { return lib::play_sync_deps(objects_); }
    [[nodiscard]] boost::asio::any_io_executor executor() { return loop_.get_executor(); }
    void start() {
        runner_ = std::thread([this] { loop_.run(); });
    }

  private:
    boost::asio::io_context loop_;
    runtime::HttpClient http_;
    steam_api::Web web_;
    lib::LongLived objects_;
    std::thread runner_;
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

TEST(BackgroundTasks, PlaySyncKeepsItsRhythmThroughFailuresAndRecordsEachOne) {
    World w;
    w.keys.put(kKeyAccount, "KEY");
    w.product.reply("PUT", "/lumenhaven/machine", 500);
    TaskLoop loop(w);
    play_sync::spawn_background_sync(loop.executor(), w.app, loop.play_sync_deps(), {}, 1ms, 1ms);
    loop.start();
    ASSERT_TRUE(eventually([&] { return w.log.lines().size() >= 3; }));
    for (const auto& line : w.log.lines()) {
        EXPECT_EQ(line, (std::pair<std::string, std::string>{"morvaine_error", "play_sync"}));
    }
    EXPECT_GE(w.product.requests("PUT", "/lumenhaven/machine").size(), 3u);
}

TEST(BackgroundTasks, TheAccountRefreshRunsAtOnceAndAgainAfterEachPeriod) {
    for (const auto period :
         {std::chrono::steady_clock::duration(1h), std::chrono::steady_clock::duration(1ms)}) {
        World w;
        w.keys.put(kTokenAccount, "tok");
        w.product.reply("GET", "/lumenhaven/account", 200, R"({"steamId":"9","features":["x"]})");
        TaskLoop loop(w);
        account::spawn_refresh_loop(loop.executor(), w.app, loop.account_deps(), period);
        loop.start();
        // An hour-long period still gives the first refresh at once.
        const std::size_t wanted = period == std::chrono::steady_clock::duration(1h) ? 1 : 3;
        ASSERT_TRUE(eventually([&] { return w.app.emitted().size() >= wanted; }));
        EXPECT_GE(w.product.requests("GET", "/lumenhaven/account").size(), wanted);
        EXPECT_EQ(w.features->snapshot(), std::vector<std::string>{"x"});
        EXPECT_TRUE(w.log.lines().empty());
    }
}

}  // namespace
