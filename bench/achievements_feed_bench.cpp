// What the achievements feed costs while a game plays and its statistics file does not change: the feed
// wakes every half second, reads the file's modification time and its two settings, and goes back to sleep.
// The figure is the whole process's CPU time over a 30 s window (nothing else runs), scaled to a minute.
// Run it under `strace -f -e trace=statx -c` to count the metadata reads.
#include <chrono>
#include <optional>
#include <thread>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "db/connection.h"
#include "db/db.h"
#include "remote/achievements/feed.h"
#include "runtime/async/async.h"
#include "runtime/async/clock.h"
#include "runtime/async/task_group.h"
#include "runtime/http/http_client.h"
#include "settings/store.h"
#include "support/fake_app.h"
#include "support/kv_writer.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

namespace ach = remote::achievements;
using namespace std::chrono_literals;

constexpr std::uint32_t kApp = 440;

double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Unlock times before the game started: the first poll reads the file once and finds nothing new.
void write_steam_tree(const std::filesystem::path& steam_dir, std::int64_t before) {
    test_support::KvWriter stats;
    stats.map("cache").map("1").map("AchievementTimes");
    for (int bit = 0; bit < 32; ++bit) {
        stats.i32(std::to_string(bit), static_cast<std::int32_t>(before - bit));
    }
    stats.end().end().end().write(steam_dir / "appcache/stats" /
                                  ("UserGameStats_1_" + std::to_string(kApp) + ".bin"));
}

void BM_AchievementsFeedIdleMinute(benchmark::State& state) {
    test_support::TempHome home;
    auto db = db::open(home.data_home() / "app");
    const auto sign_in = [](db::Connection& c) {
        return c.exec(
            "INSERT INTO user (steam_id, persona_name, avatar_url, created_at) "
            "VALUES ('76561197960265729', 'P', 'https://a', 1)");
    };
    if (!db || !settings::set(**db, "remote_enabled", "1", 0) || !(*db)->with(sign_in)) {
        state.SkipWithError("database set-up failed");
        return;
    }
    test_support::FakeApp app;
    app.states().manage(*db);
    const auto steam_dir = home.root() / "steam";
    const std::int64_t started = runtime::system_clock().unix_now();
    write_steam_tree(steam_dir, started - 3600);

    runtime::Runtime runtime(test_support::small_runtime());
    runtime::HttpClient http;
    const auto endpoints = test_support::unreachable_endpoints();
    auto [playing, playing_seen] = runtime::make_watch<std::optional<remote::NowPlaying>>(
        runtime.executor(), remote::NowPlaying{remote::NowPlayingSource::steam, std::to_string(kApp),
                                               std::string("Game"), std::nullopt, started * 1000});
    auto [list, list_seen] = runtime::make_watch<std::vector<remote::Achievement>>(runtime.executor(), {});
    auto [shutdown, shutdown_seen] = runtime::make_watch<bool>(runtime.executor(), false);
    runtime::TaskGroup tasks(runtime);
    if (!tasks.spawn(
            ach::run(ach::FeedDeps{runtime, app, ach::WebAccess{http, endpoints, runtime::system_clock()},
                                   [steam_dir] { return std::optional(steam_dir); }},
                     std::move(list), std::move(playing_seen), std::move(shutdown_seen)))) {
        state.SkipWithError("the feed's task did not start");
        return;
    }

    std::this_thread::sleep_for(2s);  // the first poll reads the file; later ones only look at its time
    for (auto _ : state) {
        const double before = process_cpu_seconds();
        std::this_thread::sleep_for(30s);
        state.counters["cpu_s_per_min"] = (process_cpu_seconds() - before) * 2;
    }
    state.counters["published"] = static_cast<double>(list_seen.borrow().size());
    shutdown.send_replace(true);
    runtime.stop();
    runtime.join();
    http.stop();
    runtime.shutdown();
}

BENCHMARK(BM_AchievementsFeedIdleMinute)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
