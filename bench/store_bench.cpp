// The local store's costs as the program sees them: start-up (open, schema script, migrations) on a new and
// on an existing file (median of the opens), and the settings commands' latency on the main thread while
// another thread keeps rewriting 5,000 game_cache rows in one transaction (the owned-games refresh).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <ranges>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "db/db.h"
#include "db/rows.h"
#include "settings/commands.h"
#include "support/temp_home.h"

namespace {

using Clock = std::chrono::steady_clock;

double percentile_us(std::vector<std::int64_t>& ns, double p) {
    std::sort(ns.begin(), ns.end());
    return static_cast<double>(ns[static_cast<std::size_t>(p * static_cast<double>(ns.size() - 1))]) / 1000.0;
}

// Opens the database in the folder `dir_of(iteration)` gives, once per iteration, and reports the median.
template <class DirOf>
void time_opens(benchmark::State& state, DirOf dir_of) {
    std::vector<std::int64_t> ns;
    for (auto _ : state) {
        const auto dir = dir_of(ns.size());
        const auto start = Clock::now();
        auto db = db::open(dir);
        const auto elapsed = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        ns.push_back(elapsed.count());
        if (!db) {
            state.SkipWithError(db.error().message().c_str());
            break;
        }
    }
    if (!state.error_occurred()) {
        state.counters["median_ms"] = percentile_us(ns, 0.50) / 1000.0;
    }
}

// A new file each time: the schema and every migration written at the first start.
void BM_StoreOpenFresh(benchmark::State& state) {
    const auto root = test_support::make_temp_dir("store-bench");
    time_opens(state, [&root](std::size_t n) { return root / std::to_string(n); });
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_StoreOpenFresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_StoreOpenExisting(benchmark::State& state) {
    const auto root = test_support::make_temp_dir("store-bench");
    if (!db::open(root)) {
        state.SkipWithError("first open failed");
        return;
    }
    time_opens(state, [&root](std::size_t) { return root; });
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_StoreOpenExisting)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// One rewrite of a user's owned games: delete and insert 5,000 rows in one transaction under the lock.
std::expected<void, db::DbError> rewrite_game_cache(db::Db& db, int round) {
    return db.with([round](db::Connection& c) -> std::expected<void, db::DbError> {
        auto transaction = db::Transaction::begin(c, "BEGIN IMMEDIATE");
        if (!transaction) {
            return std::unexpected(transaction.error());
        }
        if (auto cleared = c.exec("DELETE FROM game_cache WHERE steam_id = '76561198000000000'"); !cleared) {
            return cleared;
        }
        auto insert = c.prepare(
            "INSERT INTO game_cache (steam_id, app_id, name, playtime_minutes, icon_url, fetched_at, "
            "last_played, "
            "playtime_2weeks) VALUES ('76561198000000000', ?, ?, ?, 'icon', ?, ?, 0)");
        if (!insert) {
            return std::unexpected(insert.error());
        }
        const auto bind = [round](db::Statement& statement, std::int64_t app) {
            const std::string name = "Game " + std::to_string(app);
            return db::first_failure(
                {statement.bind(1, app * 10), statement.bind(2, name), statement.bind(3, app + round),
                 statement.bind(4, std::int64_t{1'700'000'000}), statement.bind(5, app)});
        };
        if (auto inserted =
                db::run_for_each(*insert, std::views::iota(std::int64_t{0}, std::int64_t{5000}), bind);
            !inserted) {
            return inserted;
        }
        return transaction->commit();
    });
}

void BM_SettingsDuringGameCacheRewrite(benchmark::State& state) {
    const auto root = test_support::make_temp_dir("store-bench");
    auto opened = db::open(root);
    if (!opened) {
        state.SkipWithError(opened.error().message().c_str());
        return;
    }
    db::Db& db = **opened;
    std::atomic<bool> stop{false};
    std::atomic<int> rewrites{0};
    std::atomic<std::int64_t> rewrite_ns{0};
    // range(0): pause between rewrites in ms. The Db lock (a plain std::mutex) is not fair: with no pause at
    // all the writer takes it again before a waiter wakes, and the settings calls made no progress in
    // 300 s, so the shortest pause measured is 1 ms.
    const auto gap = std::chrono::milliseconds(state.range(0));
    std::thread writer([&] {
        for (int round = 0; !stop.load(); ++round) {
            if (round > 0 && gap.count() > 0) {
                std::this_thread::sleep_for(gap);
            }
            const auto start = Clock::now();
            if (!rewrite_game_cache(db, round)) {
                break;
            }
            rewrite_ns += (Clock::now() - start).count();
            ++rewrites;
        }
    });

    std::vector<std::int64_t> get_ns;
    std::vector<std::int64_t> set_ns;
    const settings::SetEffects effects{};
    bool failed = false;
    for (auto _ : state) {
        auto start = Clock::now();
        auto text = settings::settings_get(db);
        get_ns.push_back((Clock::now() - start).count());
        start = Clock::now();
        auto stored =
            settings::settings_set(db, "library_sort", get_ns.size() % 2 ? "name" : "playtime", effects);
        set_ns.push_back((Clock::now() - start).count());
        state.SetIterationTime(static_cast<double>(get_ns.back() + set_ns.back()) / 1e9);
        failed = failed || !text || !stored;
    }
    stop = true;
    writer.join();
    if (failed) {
        state.SkipWithError("a settings command failed");
    }
    state.counters["get_p50_us"] = percentile_us(get_ns, 0.50);
    state.counters["get_p99_us"] = percentile_us(get_ns, 0.99);
    state.counters["set_p50_us"] = percentile_us(set_ns, 0.50);
    state.counters["set_p99_us"] = percentile_us(set_ns, 0.99);
    state.counters["rewrites"] = rewrites.load();
    state.counters["rewrite_ms"] =
        rewrites.load() > 0 ? static_cast<double>(rewrite_ns.load()) / rewrites.load() / 1e6 : 0.0;
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_SettingsDuringGameCacheRewrite)
    ->ArgName("gap_ms")
    ->Arg(1)
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

// The same commands with nothing else using the database, as the baseline.
void BM_SettingsIdle(benchmark::State& state) {
    const auto root = test_support::make_temp_dir("store-bench");
    auto opened = db::open(root);
    if (!opened) {
        state.SkipWithError(opened.error().message().c_str());
        return;
    }
    std::vector<std::int64_t> get_ns;
    std::vector<std::int64_t> set_ns;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(settings::settings_get(**opened));
        get_ns.push_back((Clock::now() - start).count());
        start = Clock::now();
        benchmark::DoNotOptimize(
            settings::settings_set(**opened, "library_sort", get_ns.size() % 2 ? "name" : "playtime", {}));
        set_ns.push_back((Clock::now() - start).count());
        state.SetIterationTime(static_cast<double>(get_ns.back() + set_ns.back()) / 1e9);
    }
    state.counters["get_p50_us"] = percentile_us(get_ns, 0.50);
    state.counters["get_p99_us"] = percentile_us(get_ns, 0.99);
    state.counters["set_p50_us"] = percentile_us(set_ns, 0.50);
    state.counters["set_p99_us"] = percentile_us(set_ns, 0.99);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_SettingsIdle)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
