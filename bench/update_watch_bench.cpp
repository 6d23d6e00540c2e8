// Update-watch figures: one pass over 500 installed games with 50 updates pending (the notification
// excluded), with its scan and its set write apart; and the return time of notify() over 1,000 calls to
// the fake notification server on a private bus (with-private-bus.sh), with the thread count once all are
// closed.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <benchmark/benchmark.h>

#include "db/db.h"
#include "platform/notifier.h"
#include "runtime/async/async.h"
#include "settings/store.h"
#include "steam_local/installed.h"
#include "support/fake_app.h"
#include "support/fake_notification_server.h"
#include "support/fake_opener.h"
#include "support/run_awaitable.h"
#include "support/steam_tree.h"
#include "support/temp_home.h"
#include "support/test_objects.h"
#include "update_watch/pass.h"
#include "update_watch/pending.h"

namespace {

namespace fs = std::filesystem;

// Written on the first call and kept for the benchmarks that scan it, so none of them may change
// or delete it. The folder is its own single library and holds all 500 manifests.
const fs::path& steam_folder() {
    static const fs::path steam = [] {
        const auto root = test_support::make_temp_dir("update-pass-bench");
        const auto dir = root / "steam";
        test_support::write_file(
            dir / "steamapps/libraryfolders.vdf",
            "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + dir.string() + "\"\n\t}\n}\n");
        for (int i = 0; i < 500; ++i) {
            const auto id = static_cast<std::uint32_t>(10 + i * 10);
            // Each tenth manifest gets the other flags value, which makes 50 of the 500: the
            // pending updates of the pass. For i = 10 the file has id 110, flags 6 and build 1010.
            const std::string flags = i % 10 == 0 ? "6" : "4";
            test_support::write_file(
                dir / ("steamapps/appmanifest_" + std::to_string(id) + ".acf"),
                test_support::manifest_text(id, "Game " + std::to_string(i),
                                            "\t\"StateFlags\"\t\t\"" + flags + "\"\n\t\"buildid\"\t\t\"" +
                                                std::to_string(1000 + i) + "\"\n"));
        }
        return dir;
    }();
    return steam;
}

void BM_UpdatePass500(benchmark::State& state) {
    const auto data = test_support::make_temp_dir("update-pass-db");
    auto db = db::open(data).value();
    runtime::Runtime runtime(test_support::small_runtime());
    int shown = 0;
    // The database and the folder scan are real, while the other sources are stubs: no Battle.net
    // games, no path for any id, and a notification that only adds to a counter. The measured time
    // is thus mostly local work.
    const update_watch::PassDeps tools{
        *db,
        runtime,
        [] { return steam_local::installed_games_in(steam_folder()); },
        []() -> boost::asio::awaitable<std::vector<battlenet::BattlenetGame>> {
            co_return std::vector<battlenet::BattlenetGame>{};
        },
        [](std::uint32_t) -> boost::asio::awaitable<std::optional<fs::path>> { co_return std::nullopt; },
        [&shown](update_watch::NotificationRequest) { ++shown; },
        [](std::string_view, std::string_view) {},
        "bench",
        runtime::system_clock()};
    // The inner lambda is a coroutine that reaches tools through its captures. Its closure is a
    // temporary that lives until the end of this full expression, so the coroutine has to finish
    // inside run_awaitable().
    const auto pass = [&] {
        test_support::run_awaitable([&]() -> boost::asio::awaitable<int> {
            co_await update_watch::run_pass(tools);
            co_return 0;
        }());
    };
    pass();  // the first pass announces; the measured ones find everything announced
    for (auto _ : state) {
        pass();
    }
    // Reads the announced set back from the database, so the counter shows what the passes stored.
    // A setting that is absent counts as empty text.
    const auto pending = settings::get(*db, "update_notified").value().value_or("");
    state.counters["pending"] = static_cast<double>(update_watch::parse_announced(pending).size());
    // Covers the unmeasured first pass as well as the timed ones. A value that grew with the
    // number of iterations would mean that later passes announce the same updates again.
    state.counters["shown"] = shown;
    fs::remove_all(data);
}
BENCHMARK(BM_UpdatePass500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scan500(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(steam_local::installed_games_in(steam_folder()));
    }
}
BENCHMARK(BM_Scan500)->Unit(benchmark::kMillisecond);

// Isolates the set write of the pass: the text is made once before the loop, and each iteration
// stores the same value under the same key.
void BM_AnnouncedSetWrite50(benchmark::State& state) {
    const auto data = test_support::make_temp_dir("update-set-db");
    auto db = db::open(data).value();
    std::vector<update_watch::PendingUpdate> pending;
    for (int i = 0; i < 50; ++i) {
        // The entries run from 10:1000 and 110:1001 up to 4910:1049, all different, so the text
        // holds 50 entries of realistic length.
        pending.push_back({std::to_string(10 + i * 100) + ":" + std::to_string(1000 + i), "Game", 0});
    }
    const auto text = update_watch::announced_text(pending, {});
    for (auto _ : state) {
        benchmark::DoNotOptimize(settings::set(*db, "update_notified", text, 1));
    }
    fs::remove_all(data);
}
BENCHMARK(BM_AnnouncedSetWrite50)->Unit(benchmark::kMillisecond)->UseRealTime();

// Linux lists one entry in this folder for each thread of the process. The result is a snapshot:
// threads may start or end while it is being counted.
std::size_t thread_count() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

void BM_Notify1000(benchmark::State& state) {
    if (std::getenv("LUMENHAVEN_TEST_PRIVATE_BUS") == nullptr) {
        state.SkipWithError("needs the private session bus of with-private-bus.sh");
        return;
    }
    test_support::FakeNotificationServer server(false);
    // The notifier gets a reference to this log, not a copy. The log and the server are declared
    // before threads, so they are destroyed after it.
    test_support::RecordLog log;
    update_watch::NotificationThreads threads(std::make_shared<const update_watch::Notifications>(
        update_watch::Notifications{platform::system_notifier("Lumenhaven"),
                                    std::make_shared<test_support::FakeOpener>(), std::ref(log)}));
    // Taken once the server and the notifier exist, so threads they have already started belong to
    // the baseline and not to the growth caused by the calls.
    const auto before = thread_count();
    std::vector<double> returns;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // Times only how long notify() holds its caller. Whether the notifications reached the
            // server is checked after the loop.
            const auto start = std::chrono::steady_clock::now();
            threads.notify({"bench", "t", "b", std::nullopt, "battlenet://"});
            returns.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
    }
    // Waits up to 120 s, outside the timed loop, for the server to have received the calls. The
    // peak is read next, before any closing signal is sent, while the notifications are still
    // open.
    const bool all_shown = server.wait_for_calls(1000, std::chrono::seconds(120));
    const auto peak = thread_count();
    for (const auto& call : server.calls()) {
        server.emit_closed(call.id, 2);
    }
    // Threads need time to end after the closing signals. This polls every 100 ms for at most
    // 1,200 rounds, about 120 s, and stops as soon as the count is back at the baseline.
    for (int i = 0; i < 1200 && thread_count() > before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::sort(returns.begin(), returns.end());
    // The indexes need the sort above. With 1,000 samples they are 500 and 990, the 501st and
    // 991st smallest times.
    state.counters["p50_us"] = returns[returns.size() / 2];
    state.counters["p99_us"] = returns[returns.size() * 99 / 100];
    state.counters["all_shown"] = all_shown ? 1 : 0;
    state.counters["threads_before"] = static_cast<double>(before);
    state.counters["threads_peak"] = static_cast<double>(peak);
    state.counters["threads_after"] = static_cast<double>(thread_count());
    state.counters["errors"] = static_cast<double>(log.lines().size());
}
// One iteration matches the fixed 1,000 calls the server is asked to wait for; more would send
// further batches before that wait.
BENCHMARK(BM_Notify1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
