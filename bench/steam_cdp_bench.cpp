// The Steam client link as the page drives it: steam_downloads_get through the dispatcher against the
// loopback fake endpoint with a 200-item queue (1,000 sequential calls, p50/p99), the same against
// Debian chromium's real endpoint (run inside tests/e2e/in-private-network.sh; skipped elsewhere),
// steam_direct_status while nothing listens (a refused connection must fail fast), and the strict read and
// compact write of a 2,000-item queue.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "db/db.h"
#include "private_network.h"
#include "runtime/command/dispatcher.h"
#include "runtime/http/endpoints.h"
#include "runtime/http/http_client.h"
#include "runtime/text/json.h"
#include "settings/store.h"
#include "steam_cdp/commands.h"
#include "steam_cdp/downloads.h"
#include "support/curl_global.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/fake_steam_debug.h"
#include "support/headless_chromium.h"
#include "support/io_thread.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

using Clock = std::chrono::steady_clock;

// Makes a queue that reaches both shapes of etaSeconds and both values of paused: the time is null
// at odd indexes, and each third item from index 1 is paused. Item 0 is the only active one. For i
// = 4 the item has appId 1004, paused true (4 % 3 == 1), percent 4 and etaSeconds 28. The modulo
// 101 keeps percent within 0 to 100 however long the queue is.
nlohmann::json queue_of(std::size_t count) {
    nlohmann::json items = nlohmann::json::array();
    for (std::size_t i = 0; i < count; ++i) {
        items.push_back({{"appId", 1000 + i},
                         {"active", i == 0},
                         {"paused", i % 3 == 1},
                         {"completed", false},
                         {"queueIndex", static_cast<std::int64_t>(i)},
                         {"downloadedBytes", i * 1024},
                         {"totalBytes", 5'000'000'000ULL + i},
                         {"percent", i % 101},
                         {"etaSeconds", i % 2 == 0 ? nlohmann::json(i * 7) : nlohmann::json(nullptr)}});
    }
    // The overview names appId 1000, the same app as the active item 0, so the two halves agree
    // whenever count is at least 1.
    return {{"overview",
             {{"appId", 1000},
              {"phase", "Downloading"},
              {"paused", false},
              {"networkBytesPerSecond", 10'485'760},
              {"discBytesPerSecond", 5'242'880},
              {"percent", 42},
              {"etaSeconds", 600}}},
            {"items", std::move(items)}};
}

// The dispatcher and its objects, with the direct updates switched on and the link at `debug_base`.
class Harness {
  public:
    // The lambda takes its own copy of debug_base, so the lookup does not depend on the caller's
    // string. All other endpoint names resolve to port 9 on the loopback address, which keeps the
    // benchmark from reaching a public service.
    explicit Harness(const std::string& debug_base)
        : endpoints_(
              runtime::Endpoints::from([debug_base](const std::string& name) -> std::optional<std::string> {
                  return name == "LUMENHAVEN_STEAM_DEBUG_URL" ? debug_base : "http://127.0.0.1:9";
              })) {
        // The members are all constructed before this body runs, so the I/O thread object already
        // exists here. A failed open throws from value() and ends the benchmark before anything is
        // measured.
        db_ = db::open(home_.data_home() / "app", clock_).value();
        (void)settings::set(*db_, "steam_direct_updates", "1", 1);
        // The app shares ownership of the database with db_. This has to come before the first
        // measure(), because dispatcher_ runs its commands against app_.
        app_.states().manage(db_);
    }

    // Runs `name` `count` times in sequence; reports p50/p99 in microseconds and whether all succeeded.
    void measure(benchmark::State& state, const std::string& name, int count) {
        std::vector<std::int64_t> latencies;
        latencies.reserve(static_cast<std::size_t>(count));
        // A failed reply does not end the run: its latency is still recorded, and all_ok stays
        // false from then on. Read the percentiles together with that counter.
        bool all_ok = true;
        for (int i = 0; i < count; ++i) {
            // The span covers the whole trip through the dispatcher, including the wait for the
            // reply on this thread. Fractions of a microsecond are cut off, so 999 ns counts as 0.
            const auto start = Clock::now();
            const auto reply = test_support::call_and_wait(dispatcher_, name, "{}");
            latencies.push_back(
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
            all_ok = all_ok && reply.ok;
        }
        std::ranges::sort(latencies);
        // Picks the element at the truncated index q * (count - 1), which needs the sort above and
        // a count of at least 1. With 1,000 calls p50 reads index 499 (from 499.5) and p99 index
        // 989 (from 989.01); with 200 calls they read 99 and 197.
        const auto at = [&](double q) {
            return static_cast<double>(
                latencies[static_cast<std::size_t>(q * static_cast<double>(count - 1))]);
        };
        // Assignment replaces the counters, so a second benchmark iteration would overwrite the
        // first one's figures. The benchmarks that call measure() therefore run one iteration
        // each.
        state.counters["p50_us"] = at(0.50);
        state.counters["p99_us"] = at(0.99);
        state.counters["all_ok"] = all_ok ? 1 : 0;
    }

    // Chromium opens its endpoint before the page has loaded.
    void wait_for_target() {
        // Polls until a target appears, sleeping 200 ms after each miss. After 300 misses, at
        // least 60 s of sleeping, it returns in the same way as on success.
        const auto link = steam_cdp::link(deps_);
        for (int i = 0; i < 300; ++i) {
            if (test_support::run_awaitable(steam_cdp::find_target(link))) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

  private:
    // The order of these members matters: they are constructed from top to bottom and destroyed
    // from bottom to top. The temporary home comes first so that it outlives the database opened
    // inside it.
    test_support::TempHome home_;
    test_support::FakeClock clock_{1'700'000'000};
    std::shared_ptr<db::Db> db_;
    runtime::Endpoints endpoints_;
    test_support::IoThread io_;
    runtime::HttpClient http_;
    test_support::TestObjects spares_;
    test_support::FakeApp app_;
    // Needs http_, endpoints_ and spares_ to be constructed already, so it must stay below them
    // and above dispatcher_, which builds its commands from it.
    steam_cdp::Deps deps_{http_, endpoints_, spares_.reaper};
    runtime::Dispatcher dispatcher_{steam_cdp::commands(deps_), app_,
                                    [](std::string_view, std::string_view) {}, io_.executor()};
    // Declared last so that it is destroyed first, while the dispatcher, the HTTP client and the
    // spare objects it was started with still exist.
    test_support::IoThread::Running running_ = io_.start({spares_.reach(), http_});
};

void BM_DownloadsGetLoopbackFake(benchmark::State& state) {
    test_support::FakeSteamDebug fake;
    // The queue goes in as JSON text, not as an object. The fake is declared before the harness
    // and so outlives the client that talks to it.
    fake.frames(test_support::FakeSteamDebug::reply_with_value(queue_of(200).dump()));
    Harness harness(fake.base());
    for (auto _ : state) {
        harness.measure(state, "steam_downloads_get", 1000);
    }
}
// The time in the report is for the whole batch of 1,000 calls; the cost of one call is in the
// counters. Real time is used because this thread's CPU time would leave out its waits for the
// reply.
BENCHMARK(BM_DownloadsGetLoopbackFake)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadsGetChromium(benchmark::State& state) {
    if (!e2e::network_is_private()) {
        state.SkipWithError("chromium runs only in a private network (tests/e2e/in-private-network.sh)");
        return;
    }
    // The inner scope ends the harness and the browser before remove_all() deletes the profile
    // folder they work from. A failed start also falls through to that removal, which is why it
    // does not return early.
    const auto dir = test_support::make_temp_dir("steam-cdp-bench");
    {
        test_support::HeadlessChromium chromium(STEAM_CDP_CHROMIUM_PAGE, dir / "profile");
        if (chromium.port() == 0) {
            state.SkipWithError("chromium did not start");
        } else {
            Harness harness(chromium.base());
            // Waits outside the timed loop, so that the page's loading time does not count towards
            // the latencies.
            harness.wait_for_target();
            for (auto _ : state) {
                harness.measure(state, "steam_downloads_get", 200);
            }
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DownloadsGetChromium)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StatusWithNothingListening(benchmark::State& state) {
    Harness harness("http://127.0.0.1:" + std::to_string(test_support::closed_port()));
    for (auto _ : state) {
        harness.measure(state, "steam_direct_status", 200);
    }
}
BENCHMARK(BM_StatusWithNothingListening)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StrictReadAndWrite2000(benchmark::State& state) {
    // Built once outside the loop, so only the read, the conversion and the dump are timed. A
    // queue the reader refused would throw from value() instead of giving a figure for an empty
    // result.
    const nlohmann::json value = queue_of(2000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto read = steam_cdp::read_downloads(value);
        const std::string text = runtime::json::dump(steam_cdp::to_json(read.value()));
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StrictReadAndWrite2000)->Unit(benchmark::kMillisecond);

}  // namespace
