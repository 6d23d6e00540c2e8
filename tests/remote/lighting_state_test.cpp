// The remote lighting task: which game id it computes for, and that an unchanged state wakes nobody.
#include "remote/lighting_state/lighting_state.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/async/async.h"
#include "runtime/async/task_group.h"
#include "support/test_objects.h"

namespace {

using namespace std::chrono_literals;
using remote::NowPlaying;
using remote::NowPlayingSource;
using remote::RemoteLightingState;

TEST(RemoteLightingAppId, OnlyASteamGameWithADecimalId) {
    // A leading plus is allowed, a minus is not, and a sign alone is no number. 4294967295 is the
    // largest 32-bit value; one more is refused instead of wrapping to 0. The last case has valid
    // digits, so only its source can rule it out.
    const struct {
        NowPlayingSource source;
        const char* id;
        std::optional<std::uint32_t> expected;
    } cases[] = {
        {NowPlayingSource::steam, "570", 570},
        {NowPlayingSource::steam, "+570", 570},
        {NowPlayingSource::steam, "4294967295", 4294967295U},
        {NowPlayingSource::steam, "-570", std::nullopt},
        {NowPlayingSource::steam, "57x", std::nullopt},
        {NowPlayingSource::steam, "", std::nullopt},
        {NowPlayingSource::steam, "+", std::nullopt},
        {NowPlayingSource::steam, "4294967296", std::nullopt},
        {NowPlayingSource::battlenet, "570", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(remote::lighting_state::now_playing_app_id(NowPlaying{c.source, c.id, {}, {}, 0}),
                  c.expected)
            << c.id;
    }
    EXPECT_EQ(remote::lighting_state::now_playing_app_id(std::nullopt), std::nullopt);
    // Even with a game the computed state equals the default one, which the first task test below
    // relies on.
    EXPECT_EQ(remote::lighting_state::compute_state(570), RemoteLightingState{});
}

// Runs the real task on a small runtime. The task gets the sender for the state and the receivers
// for the game and the shutdown; the fixture keeps the opposite ends, to feed it and to watch what
// it publishes.
class LightingTaskTest : public ::testing::Test {
  protected:
    void start(std::function<RemoteLightingState(std::optional<std::uint32_t>)> compute) {
        // Starts with the default state, so a receiver sees a change only once the task publishes
        // something else.
        auto [out, seen] =
            runtime::make_watch<RemoteLightingState>(runtime_.executor(), RemoteLightingState{});
        auto [playing, playing_seen] =
            runtime::make_watch<std::optional<NowPlaying>>(runtime_.executor(), std::nullopt);
        auto [shutdown, shutdown_seen] = runtime::make_watch<bool>(runtime_.executor(), false);
        seen_.emplace(std::move(seen));
        playing_.emplace(std::move(playing));
        shutdown_.emplace(std::move(shutdown));
        // The 10 ms is the polling interval, short enough for many rounds within one test.
        EXPECT_TRUE(tasks_.spawn(
            remote::lighting_state::run(remote::lighting_state::Deps{runtime_, std::move(compute), 10ms},
                                        std::move(out), std::move(playing_seen), std::move(shutdown_seen))));
    }
    void TearDown() override {
        // Shutdown is signalled first, while the runtime can still run the task to its end. The
        // check covers a test that never called start().
        if (shutdown_) {
            shutdown_->send_replace(true);
        }
        runtime_.stop();
        runtime_.join();
        runtime_.shutdown();
    }
    // Gives up after two seconds without saying so, so callers check the condition again
    // afterwards.
    void wait_for(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (!done() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(2ms);
        }
    }

    // What the compute functions record. The task calls them until TearDown stops the runtime, after the
    // test body has ended, so they live here rather than in the body.
    std::atomic<int> runs_{0};
    std::atomic<std::uint32_t> last_app_{0};
    // Members are destroyed in reverse order, so the watches and the task group go before the
    // runtime they use, and the counters above outlast all of them.
    runtime::Runtime runtime_{test_support::small_runtime()};
    runtime::TaskGroup tasks_{runtime_};
    std::optional<runtime::WatchReceiver<RemoteLightingState>> seen_;
    std::optional<runtime::WatchSender<std::optional<NowPlaying>>> playing_;
    std::optional<runtime::WatchSender<bool>> shutdown_;
};

TEST_F(LightingTaskTest, TheEmptyStateWakesNoReceiverWhileTheTaskKeepsPolling) {
    start([this](std::optional<std::uint32_t> app) {
        ++runs_;
        return remote::lighting_state::compute_state(app);
    });
    // Five rounds show that the task keeps computing, so the missing change isn't just a task that
    // never ran.
    wait_for([this] { return runs_ >= 5; });
    EXPECT_GE(runs_, 5);
    EXPECT_FALSE(seen_->has_changed());
}

TEST_F(LightingTaskTest, ADifferentStateIsPublishedOnceForTheGamePlayed) {
    start([this](std::optional<std::uint32_t> app) {
        last_app_ = app.value_or(0);
        RemoteLightingState state;
        state.available = app.has_value();
        return state;
    });
    playing_->send_replace(NowPlaying{NowPlayingSource::steam, "+570", {}, {}, 0});
    wait_for([this] { return seen_->has_changed(); });
    ASSERT_TRUE(seen_->has_changed());
    // Marks the state as seen, so the check at the end reacts only to a later publication.
    EXPECT_TRUE(seen_->borrow_and_update().available);
    EXPECT_EQ(last_app_, 570U);
    // Further rounds compute the same state: no wake-up.
    std::this_thread::sleep_for(60ms);
    EXPECT_FALSE(seen_->has_changed());
}

}  // namespace
