// The achievements feed against a temp Steam tree, a fake percentages/points service and injected
// now-playing values: what it publishes, once, in which order, and when it stays idle.
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "db/db_test_support.h"
#include "remote/achievements/feed.h"
#include "runtime/async/async.h"
#include "runtime/async/task_group.h"
#include "runtime/http/endpoints.h"
#include "runtime/http/http_client.h"
#include "settings/store.h"
#include "support/curl_global.h"
#include "support/db_fixture.h"
#include "support/fake_app.h"
#include "support/fake_http_server.h"
#include "support/fifo.h"
#include "support/kv_writer.h"
#include "support/test_objects.h"

namespace {

using namespace std::chrono_literals;
namespace ach = remote::achievements;
using remote::Achievement;
using remote::NowPlaying;
using remote::NowPlayingSource;
using test_support::KvWriter;

constexpr std::int64_t kGameStart = test_support::DbFixture::kStart;  // Unix seconds
constexpr std::int64_t kWindowStart = kGameStart - ach::kStartMarginSecs;

struct Bit {
    const char* stat;
    const char* bit;
    std::int64_t time;
};

class FeedTest : public test_support::DbFixture {
  protected:
    void SetUp() override {
        DbFixture::SetUp();
        app_.states().manage(db_);
        ASSERT_TRUE(settings::set(*db_, "remote_enabled", "1", 0));
        sign_in("76561197960265729");  // account id 1
        server_.route("GET", "/ISteamUserStats/GetGlobalAchievementPercentagesForApp/v2/", [](const auto&) {
            return test_support::FakeResponse{
                .status = 200,
                .body = R"({"achievementpercentages":{"achievements":[{"name":"ACH_0","percent":4}]}})"};
        });
        auto [now_playing, seen] =
            runtime::make_watch<std::optional<NowPlaying>>(runtime_.executor(), std::nullopt);
        auto [list, list_seen] = runtime::make_watch<std::vector<Achievement>>(runtime_.executor(), {});
        auto [shutdown, shutdown_seen] = runtime::make_watch<bool>(runtime_.executor(), false);
        now_playing_.emplace(std::move(now_playing));
        list_.emplace(std::move(list_seen));
        shutdown_.emplace(std::move(shutdown));
        EXPECT_TRUE(
            tasks_.spawn(ach::run(ach::FeedDeps{runtime_, app_, ach::WebAccess{http_, endpoints_, clock_},
                                                [this] { return std::optional(steam_dir_); }, 20ms},
                                  std::move(list), std::move(seen), std::move(shutdown_seen))));
    }
    void TearDown() override {
        shutdown_->send_replace(true);
        runtime_.stop();
        runtime_.join();
        http_.stop();
        runtime_.shutdown();
    }

    void sign_in(const std::string& steam_id) {
        db_test::exec(*db_, "DELETE FROM user");
        db_test::exec(*db_, "INSERT INTO user (steam_id, persona_name, avatar_url, created_at) VALUES ('" +
                                steam_id + "', 'P', 'https://a', 1)");
    }
    void play(std::uint32_t app, std::int64_t started_secs) {
        now_playing_->send_replace(NowPlaying{NowPlayingSource::steam, std::to_string(app),
                                              std::string("Game"), std::nullopt, started_secs * 1000});
    }
    std::filesystem::path stats_path(std::uint32_t app) const {
        return steam_dir_ / "appcache/stats" / ("UserGameStats_1_" + std::to_string(app) + ".bin");
    }
    std::filesystem::path schema_path(std::uint32_t app) const {
        return steam_dir_ / "appcache/stats" / ("UserGameStatsSchema_" + std::to_string(app) + ".bin");
    }
    // Rewrites the statistics file with a modification time later than any before.
    void write_stats(std::uint32_t app, const std::vector<Bit>& bits) {
        // One map per stat: a repeated key would replace the earlier one.
        std::map<std::string, std::vector<const Bit*>> by_stat;
        for (const auto& b : bits) {
            by_stat[b.stat].push_back(&b);
        }
        KvWriter w;
        w.map("cache");
        for (const auto& [stat, stat_bits] : by_stat) {
            w.map(stat).map("AchievementTimes");
            for (const Bit* b : stat_bits) {
                w.i32(b->bit, static_cast<std::int32_t>(b->time));
            }
            w.end().end();
        }
        w.end().write(stats_path(app));
        std::filesystem::last_write_time(stats_path(app),
                                         std::filesystem::file_time_type::clock::now() + (++writes_) * 1s);
    }
    void write_schema(std::uint32_t app, const std::vector<std::pair<std::string, std::string>>& known) {
        KvWriter w;
        w.map(std::to_string(app)).str("gamename", "Schema Game").map("stats");
        for (const auto& [stat, bit] : known) {
            w.map(stat)
                .map("bits")
                .map(bit)
                .str("name", "ACH_" + bit)
                .map("display")
                .str("name", "Named " + bit)
                .end()
                .end()
                .end()
                .end();
        }
        w.end().end().write(schema_path(app));
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& a : list_->borrow()) {
            out.push_back(a.id);
        }
        return out;
    }
    // Waits until the published ids are `expected`; fails after two seconds.
    void expect_ids(const std::vector<std::string>& expected) {
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (ids() != expected && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(ids(), expected);
    }
    // Lets several polls pass.
    static void settle() { std::this_thread::sleep_for(150ms); }

    test_support::FakeHttpServer server_;
    runtime::Endpoints endpoints_ =
        runtime::Endpoints::from([this](const std::string& name) -> std::optional<std::string> {
            if (name == "LUMENHAVEN_STEAM_API_URL" || name == "LUMENHAVEN_ACHIEVEMENT_POINTS_URL") {
                return server_.url();
            }
            return std::nullopt;
        });
    // Stopped and joined first (TearDown), then the client, whose thread completes onto the runtime's
    // context, then that context's unrun handlers, while the members they reach are still there.
    runtime::Runtime runtime_{test_support::small_runtime()};
    runtime::TaskGroup tasks_{runtime_};
    runtime::HttpClient http_;
    test_support::FakeApp app_;
    std::filesystem::path steam_dir_ = home_.root() / "steam";
    int writes_ = 0;
    std::optional<runtime::WatchSender<std::optional<NowPlaying>>> now_playing_;
    std::optional<runtime::WatchReceiver<std::vector<Achievement>>> list_;
    std::optional<runtime::WatchSender<bool>> shutdown_;
};

std::string id(std::uint32_t app, const std::string& api, std::int64_t secs) {
    return std::to_string(app) + ":" + api + ":" + std::to_string(secs);
}

TEST_F(FeedTest, ReportsEachUnlockSinceTheStartOnceNewestFirst) {
    write_schema(10, {{"1", "0"}});
    play(10, kGameStart);
    write_stats(10, {{"1", "9", kWindowStart - 1}, {"1", "0", kWindowStart}, {"1", "5", 0}});
    expect_ids({id(10, "ACH_0", kWindowStart)});
    ASSERT_FALSE(list_->borrow().empty());
    const Achievement first = list_->borrow().front();
    EXPECT_EQ(first.name, "Named 0");
    EXPECT_EQ(first.game, std::optional<std::string>("Game"));
    EXPECT_EQ(first.global_percent, 4.0F);
    EXPECT_EQ(server_.request_count(), 2U);

    // Later rewrites: the old unlock is not repeated; equal times come in stat, then bit order; an unlock
    // the schema lacks makes it read again, and one it never has gets the fallback entry.
    write_schema(10, {{"1", "0"}, {"2", "1"}});
    write_stats(10, {{"1", "0", kWindowStart},
                     {"3", "0", kWindowStart + 5},
                     {"2", "1", kWindowStart + 5},
                     {"1", "7", kWindowStart + 9}});
    expect_ids({id(10, "1_7", kWindowStart + 9), id(10, "ACH_1", kWindowStart + 5),
                id(10, "3_0", kWindowStart + 5), id(10, "ACH_0", kWindowStart)});
    const auto items = list_->borrow();
    ASSERT_EQ(items.size(), 4U);
    EXPECT_EQ(items[0].name, "Achievement unlocked");
    EXPECT_EQ(items[1].name, "Named 1");
    // One fetch of the web data per app and day.
    EXPECT_EQ(server_.request_count(), 2U);
}

TEST_F(FeedTest, ARecordMadeAgainWithTheSameStartAddsNoDuplicate) {
    play(10, kGameStart);
    write_stats(10, {{"1", "0", kWindowStart + 1}});
    expect_ids({id(10, "1_0", kWindowStart + 1)});
    now_playing_->send_replace(std::nullopt);
    settle();
    play(10, kGameStart);
    settle();
    expect_ids({id(10, "1_0", kWindowStart + 1)});
    // A new start makes a new record whose own window begins later.
    play(10, kGameStart + 100);
    write_stats(10, {{"1", "0", kWindowStart + 1}, {"1", "1", kWindowStart + 100}});
    expect_ids({id(10, "1_1", kWindowStart + 100), id(10, "1_0", kWindowStart + 1)});
}

// Lets go, at the end of a test, of whatever still waits on the FIFO, so that a failure ends (the runtime's
// join waits for the pool's threads).
struct ReleasedAtEnd {
    ~ReleasedAtEnd() { fifo.release_waiters(); }
    test_support::Fifo& fifo;
};

// A FIFO where the statistics file should be is read as no file, without waiting on it: a read that waited
// would hold the feed's poll and a thread of the pool's short jobs for good. Once a real file takes its
// place, the next poll reads it.
TEST_F(FeedTest, AFifoInPlaceOfTheStatisticsFileIsSkippedWithoutWaiting) {
    // Linked into place, so that the FIFO can be released through its own name after the file replaced it.
    test_support::Fifo fifo(home_.root() / "stats.fifo");
    const ReleasedAtEnd released{fifo};
    std::filesystem::create_directories(stats_path(10).parent_path());
    std::filesystem::create_hard_link(fifo.path(), stats_path(10));
    play(10, kGameStart);
    settle();
    EXPECT_TRUE(ids().empty());

    std::filesystem::remove(stats_path(10));
    write_stats(10, {{"1", "0", kWindowStart + 1}});
    expect_ids({id(10, "1_0", kWindowStart + 1)});
}

// A FIFO where the schema should be is read as no schema, without waiting on it: the unlock is published
// under its fallback entry.
TEST_F(FeedTest, AFifoInPlaceOfTheSchemaGivesTheFallbackEntryWithoutWaiting) {
    test_support::Fifo fifo(schema_path(10));
    const ReleasedAtEnd released{fifo};
    play(10, kGameStart);
    write_stats(10, {{"1", "0", kWindowStart + 1}});
    expect_ids({id(10, "1_0", kWindowStart + 1)});
    ASSERT_EQ(list_->borrow().size(), 1U);
    EXPECT_EQ(list_->borrow().front().name, "Achievement unlocked");
    EXPECT_EQ(list_->borrow().front().game, std::optional<std::string>("Game"));
}

TEST_F(FeedTest, StaysIdleWhileAGateIsOffOrNoAccountFits) {
    struct Gate {
        const char* name;
        std::function<void()> arrange;
        bool steam_game = true;
    };
    const Gate gates[] = {
        {"remote off", [this] { ASSERT_TRUE(settings::set(*db_, "remote_enabled", "0", 0)); }},
        {"achievements off", [this] { ASSERT_TRUE(settings::set(*db_, "remote_achievements", "0", 0)); }},
        {"Steam id below the offset", [this] { sign_in("76561197960265727"); }},
        {"Steam id with a letter", [this] { sign_in("7656119796026572x"); }},
        {"a Battle.net game",
         [this] {
             now_playing_->send_replace(
                 NowPlaying{NowPlayingSource::battlenet, "25", {}, {}, kGameStart * 1000});
         },
         false},
    };
    std::uint32_t app = 20;
    for (const auto& gate : gates) {
        // Nothing playing while the gates are reset, so the previous game's file is never read.
        now_playing_->send_replace(std::nullopt);
        settle();
        ASSERT_TRUE(settings::set(*db_, "remote_enabled", "1", 0));
        ASSERT_TRUE(settings::set(*db_, "remote_achievements", "1", 0));
        sign_in("76561197960265729");
        ++app;
        gate.arrange();
        if (gate.steam_game) {
            play(app, kGameStart);
        }
        write_stats(app, {{"1", "0", kWindowStart + 1}});
        settle();
        EXPECT_TRUE(ids().empty()) << gate.name;
    }
    // Turning the gates back on tracks the game again.
    ASSERT_TRUE(settings::set(*db_, "remote_enabled", "1", 0));
    ASSERT_TRUE(settings::set(*db_, "remote_achievements", "1", 0));
    sign_in("76561197960265729");
    play(app, kGameStart);
    expect_ids({id(app, "1_0", kWindowStart + 1)});
}

Achievement item(const std::string& id, std::int64_t at_ms) {
    Achievement a;
    a.id = id;
    a.unlocked_at = at_ms;
    return a;
}

TEST(FeedList, MergesTrimsAndCaps) {
    const std::int64_t now = 2'000'000'000'000;
    std::vector<Achievement> current{item("old", now - ach::kListMaxAgeMs - 1),
                                     item("edge", now - ach::kListMaxAgeMs), item("x", now - 10)};
    const auto merged =
        ach::merge_recent(current, {item("x", now - 10), item("a", now - 5), item("b", now - 5)}, now);
    std::vector<std::string> got;
    for (const auto& a : merged) {
        got.push_back(a.id);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "x", "edge"}));

    std::vector<Achievement> many;
    for (int i = 0; i < 60; ++i) {
        many.push_back(item("n" + std::to_string(i), now - i));
    }
    const auto capped = ach::merge_recent({}, many, now);
    ASSERT_EQ(capped.size(), ach::kListLimit);
    EXPECT_EQ(capped.front().id, "n0");
    EXPECT_EQ(capped.back().id, "n49");
}

TEST(FeedList, UnlocksAreIntsAboveZeroUnderAchievementTimes) {
    KvWriter w;
    w.map("cache")
        .map("1")
        .map("AchievementTimes")
        .i32("0", 5)
        .i32("1", 0)
        .str("2", "7")
        .i64("3", -4)
        .end()
        .end();
    w.map("2").str("AchievementTimes", "x").end().str("3", "y").end();
    std::size_t pos = 0;
    const auto tree = ach::parse_kv(w.bytes(), pos, 0);
    ASSERT_TRUE(tree);
    EXPECT_EQ(ach::collect_unlocks(*tree), (std::vector<ach::Unlock>{{{"1", "0"}, 5}}));
}

}  // namespace
