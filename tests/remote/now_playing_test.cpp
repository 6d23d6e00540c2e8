// The now-playing watcher with an injected probe and details, a fake clock and a short tick; and the Steam
// and Battle.net details lookups over a temp Steam tree and a fresh database.
#include "remote/now_playing/now_playing.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "battlenet/games.h"
#include "db/app_metadata.h"
#include "db/db_test_support.h"
#include "db/game_cache.h"
#include "runtime/async/async.h"
#include "runtime/async/task_group.h"
#include "support/db_fixture.h"
#include "support/steam_tree.h"
#include "support/test_objects.h"

namespace {

using namespace std::chrono_literals;
namespace np = remote::now_playing;
using remote::NowPlaying;
using remote::NowPlayingSource;

// The fixture's start scaled by 1000, because the start times compared below are in milliseconds.
constexpr std::int64_t kNowMs = test_support::DbFixture::kStart * 1000;

TEST(NowPlayingStart, LastPlayedCountsOnlyWhenRecentAndPast) {
    // The window is 48 hours, or 172,800,000 ms, and includes its edge. An older, missing or
    // future launch time falls back to the current time, so the result is never later than now.
    const struct {
        const char* name;
        std::optional<std::int64_t> last_played;
        std::int64_t expected;
    } cases[] = {
        {"none", std::nullopt, kNowMs},
        {"47 hours back", kNowMs - 47 * 3'600'000, kNowMs - 47 * 3'600'000},
        {"exactly 48 hours back", kNowMs - 172'800'000, kNowMs - 172'800'000},
        {"49 hours back", kNowMs - 49 * 3'600'000, kNowMs},
        {"now", kNowMs, kNowMs},
        {"in the future", kNowMs + 1000, kNowMs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(np::started_at(c.last_played, kNowMs), c.expected) << c.name;
    }
}

TEST(NowPlayingProbe, SteamFirstAndBattlenetOnlyWithoutAGame) {
    // The last column counts calls of the second callback. With Steam reporting 440 it must stay
    // 0: the Battle.net probe is not run just to have its answer dropped.
    const struct {
        const char* name;
        std::optional<std::uint32_t> steam;
        std::optional<std::string> battlenet;
        std::optional<np::Candidate> expected;
        int battlenet_asked;
    } cases[] = {
        {"nothing runs", std::nullopt, std::nullopt, std::nullopt, 1},
        {"Steam alone", 440, std::nullopt, np::Candidate{NowPlayingSource::steam, "440"}, 0},
        {"Battle.net alone", std::nullopt, "wow", np::Candidate{NowPlayingSource::battlenet, "wow"}, 1},
        {"both: Steam wins", 570, "wow", np::Candidate{NowPlayingSource::steam, "570"}, 0},
    };
    for (const auto& c : cases) {
        int asked = 0;
        const auto candidate = np::running_candidate([&c] { return c.steam; },
                                                     [&c, &asked] {
                                                         ++asked;
                                                         return c.battlenet;
                                                     });
        EXPECT_EQ(candidate, c.expected) << c.name;
        EXPECT_EQ(asked, c.battlenet_asked) << c.name;
    }
}

class SteamDetailsTest : public test_support::DbFixture {
  protected:
    void SetUp() override {
        DbFixture::SetUp();
        tree_ = test_support::make_steam_tree(home_.root());
    }
    // The dependencies are built anew for each call, so a test can add rows between two lookups
    // and see the difference. The last one is the base from which the fallback header address is
    // formed.
    np::Details lookup(std::string_view id) {
        return np::steam_details(
            np::SteamDeps{db_.get(), [this] { return std::optional(tree_.steam_dir); }, "https://cdn.test"},
            id);
    }
    test_support::SteamTree tree_;
};

TEST_F(SteamDetailsTest, NameArtAndLastPlayedFromTheirSources) {
    // No user yet: no name, the CDN header, and the manifest's LastPlayed of 440.
    const np::Details anonymous{1'700'000'001'000, std::nullopt,
                                "https://cdn.test/steam/apps/440/header.jpg"};
    EXPECT_EQ(lookup("440"), anonymous);
    // A leading plus sign parses to the same app id, while a minus sign is refused further down.
    EXPECT_EQ(lookup("+440"), anonymous);

    // The same Steam id is used here and for the cached games, which ties the cached names to this
    // user. Before this row exists the lookup can give art and a launch time but no name.
    db_test::exec(*db_,
                  "INSERT INTO user (steam_id, persona_name, avatar_url, created_at) "
                  "VALUES ('76561197960265729', 'P', 'https://a', 1)");
    std::vector<db::CachedGame> games(2);
    games[0].app_id = 440;
    games[0].name = "Gamma";
    games[1].app_id = 570;
    games[1].name = "Delta";
    ASSERT_TRUE(db::replace_cached_games(*db_, "76561197960265729", games));
    std::vector<db::AppMetadata> rows(2);
    rows[0].app_id = 440;
    rows[0].header_url = "https://art.test/440.jpg";
    rows[1].app_id = 570;
    ASSERT_TRUE(db::upsert_app_metadata(*db_, rows));
    EXPECT_EQ(lookup("440"), (np::Details{1'700'000'001'000, "Gamma", "https://art.test/440.jpg"}));
    // A row without a header and a LastPlayed of 0: the CDN header and no launch time.
    EXPECT_EQ(lookup("570"),
              (np::Details{std::nullopt, "Delta", "https://cdn.test/steam/apps/570/header.jpg"}));

    // An id that is not a whole 32-bit number gives entirely empty details, without even the
    // fallback header. 4294967296 is 2^32, one past the largest value that fits.
    for (const char* id : {"440x", "-440", "4294967296", "+", ""}) {
        EXPECT_EQ(lookup(id), np::Details{}) << id;
    }
}

// The first game has a `last_played` of 5, yet the expected start stays empty: these details carry
// no launch time. The uid must match in case too, so "WOW" finds nothing, and a game without a
// cover simply has no art.
TEST(BattlenetDetails, TheInstalledGameWithThatUid) {
    std::vector<battlenet::BattlenetGame> games(2);
    games[0].uid = "wow";
    games[0].name = "World";
    games[0].cover_url = "https://art.test/wow.jpg";
    games[0].last_played = 5;
    games[1].uid = "d3";
    games[1].name = "Diablo";
    EXPECT_EQ(np::battlenet_details(games, "wow"),
              (np::Details{std::nullopt, "World", "https://art.test/wow.jpg"}));
    EXPECT_EQ(np::battlenet_details(games, "d3"), (np::Details{std::nullopt, "Diablo", std::nullopt}));
    EXPECT_EQ(np::battlenet_details(games, "WOW"), np::Details{});
}

// Runs the real watcher as a task while the test plays the outside world. Ticks pass in real time,
// 10 ms each, but the grace period follows the fake clock, so a test advances `clock_` to end it
// and waits for probes to let the watcher notice.
class WatcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two channels in opposite directions: the watcher gets the sender of the game and the
        // receiver of the stop flag, and the fixture keeps the other two ends.
        auto [out, seen] = runtime::make_watch<std::optional<NowPlaying>>(runtime_.executor(), std::nullopt);
        auto [shutdown, shutdown_seen] = runtime::make_watch<bool>(runtime_.executor(), false);
        seen_.emplace(std::move(seen));
        shutdown_.emplace(std::move(shutdown));
        np::Deps deps{
            runtime_, clock_,
            [this] {
                // The probe runs on the runtime while the test thread changes `probe_` through
                // `report`, so the answer and the count are handled under one lock.
                std::lock_guard lock(mutex_);
                ++probes_;
                return probe_;
            },
            [this](const np::Candidate& c) {
                ++lookups_;
                // The start lies one minute before the fake clock's time at the lookup. A test can
                // recompute it only as long as it has not advanced the clock since.
                return np::Details{clock_.unix_now() * 1000 - 60'000, "Name of " + c.id, std::nullopt};
            },
            10ms};
        // The lambda is mutable so that it can move its captured dependencies and channel ends on
        // into `run`. `ended_` becomes true only after `run` has returned, which is how a test
        // sees that the stop flag was obeyed.
        EXPECT_TRUE(tasks_.spawn(
            [this, deps = std::move(deps), out = std::move(out),
             shutdown_seen = std::move(shutdown_seen)]() mutable -> boost::asio::awaitable<void> {
                co_await np::run(std::move(deps), std::move(out), std::move(shutdown_seen));
                ended_ = true;
            }));
    }
    // The task uses the fixture through `this`, so the runtime is stopped and joined here, before
    // any member is destroyed.
    void TearDown() override {
        shutdown_->send_replace(true);
        runtime_.stop();
        runtime_.join();
        runtime_.shutdown();
    }

    // Only sets what the next probe will answer. Nothing is published until the watcher has probed
    // again, so a call of `wait_probes` has to follow.
    void report(std::optional<np::Candidate> game) {
        std::lock_guard lock(mutex_);
        probe_ = std::move(game);
    }
    // Lets at least `count` more probes run (each probe is three ticks apart).
    void wait_probes(int count) {
        // The target is relative to the current count: with 7 probes done and a count of 3 it
        // waits for the tenth. A probe is counted when it starts, before the watcher acts on its
        // answer, so callers ask for more than one. After two seconds it returns without failing
        // and leaves the verdict to the expectations that follow.
        int target = 0;
        {
            std::lock_guard lock(mutex_);
            target = probes_ + count;
        }
        const auto until = std::chrono::steady_clock::now() + 2s;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (probes_ >= target || std::chrono::steady_clock::now() > until) {
                    return;
                }
            }
            std::this_thread::sleep_for(2ms);
        }
    }
    // Whether anything was published since the last call (a watch folds several changes into one).
    bool published() {
        // The flag has to be read first, because `borrow_and_update` marks the current value as
        // seen and would clear it.
        const bool changed = seen_->has_changed();
        (void)seen_->borrow_and_update();
        return changed;
    }

    test_support::FakeClock clock_;
    runtime::Runtime runtime_{test_support::small_runtime()};
    // Built from `runtime_`, so it must be declared after it; it is then also destroyed first.
    runtime::TaskGroup tasks_{runtime_};
    std::mutex mutex_;  // guards probe_ and probes_
    std::optional<np::Candidate> probe_;
    int probes_ = 0;
    // Atomic because the task writes these two while the test reads them without taking the mutex.
    std::atomic<int> lookups_{0};
    std::atomic<bool> ended_{false};
    std::optional<runtime::WatchReceiver<std::optional<NowPlaying>>> seen_;
    std::optional<runtime::WatchSender<bool>> shutdown_;
};

TEST_F(WatcherTest, PublishesAGameOnceAndClearsItAfterTheGracePeriod) {
    wait_probes(2);
    EXPECT_FALSE(published());  // nothing running: the initial none stays unpublished

    const np::Candidate game{NowPlayingSource::steam, "730"};
    report(game);
    wait_probes(3);
    EXPECT_TRUE(published());
    const auto shown = seen_->borrow();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->id, "730");
    EXPECT_EQ(shown->name, "Name of 730");
    EXPECT_EQ(shown->started_at, clock_.unix_now() * 1000 - 60'000);
    // Several probes have seen the same game by now, but details are looked up once for a new game
    // and not on each probe.
    EXPECT_EQ(lookups_, 1);

    // Gone, but within the grace period on the fake clock: still shown; back again: not published anew.
    report(std::nullopt);
    clock_.advance(5s);
    wait_probes(3);
    report(game);
    wait_probes(3);
    EXPECT_FALSE(published());
    EXPECT_EQ(lookups_, 1);

    report(std::nullopt);
    // These probes let the watcher notice the absence before the fake clock moves; otherwise the
    // six seconds might not count towards it. Six seconds end the grace period, where five did
    // not.
    wait_probes(2);
    clock_.advance(6s);
    wait_probes(3);
    EXPECT_TRUE(published());
    EXPECT_FALSE(seen_->borrow());
}

TEST_F(WatcherTest, ASwitchIsPublishedDirectlyAndStopEndsTheTask) {
    report(np::Candidate{NowPlayingSource::battlenet, "wow"});
    wait_probes(3);
    EXPECT_TRUE(published());
    // The clock is not advanced here: the grace period applies to a game that vanishes, not to one
    // replaced by another.
    report(np::Candidate{NowPlayingSource::battlenet, "d3"});
    wait_probes(3);
    EXPECT_TRUE(published());
    ASSERT_TRUE(seen_->borrow());
    EXPECT_EQ(seen_->borrow()->id, "d3");
    EXPECT_EQ(seen_->borrow()->source, NowPlayingSource::battlenet);

    shutdown_->send_replace(true);
    // The flag is set on another thread, so it is polled for up to a second of real time.
    const auto until = std::chrono::steady_clock::now() + 1s;
    while (!ended_ && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(ended_);
    EXPECT_EQ(seen_->borrow()->id, "d3");  // the last value stays
}

}  // namespace
