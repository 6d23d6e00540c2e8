// Battle.net figures: decoding a product.db of 2,000 installs, and the installed-games list with update
// state for 30 games against the loopback version service, cold (each lookup 50 ms away, one after
// another), warm (every lookup cached) and with the service refusing connections.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "battlenet/product_db.h"
#include "battlenet/versions.h"
#include "runtime/async/async.h"
#include "runtime/http/http_client.h"
#include "support/curl_global.h"
#include "support/fake_battlenet.h"
#include "support/fake_clock.h"
#include "support/product_db_writer.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

namespace pb = test_support::product_db;
using namespace std::chrono_literals;

// Encodes one install per index and joins them with nothing in between, so any count gives a whole
// product.db and zero gives an empty string. The uids run game0, game1 and so on.
// BM_GamesWithUpdates30 registers its version replies under the same names, so a change to the
// pattern here has to be made there as well.
std::string installs(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes += pb::install({.uid = "game" + std::to_string(i),
                              .install_path = "/games/" + std::to_string(i),
                              .subfolder = "_retail_",
                              .last_played_ms = 1'700'000'000'000});
    }
    return bytes;
}

void BM_DecodeProductDb2000(benchmark::State& state) {
    const std::string bytes = installs(2000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(battlenet::decode_product_db(bytes));
    }
    // Total bytes over all iterations, from which the library works out a rate per second;
    // building the input happened before the loop and is not timed.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeProductDb2000)->Unit(benchmark::kMillisecond);

enum class Service { cold, warm, refused };

void BM_GamesWithUpdates30(benchmark::State& state) {
    const auto service = static_cast<Service>(state.range(0));
    const auto agent = test_support::make_temp_dir("battlenet-bench");
    test_support::write_file(agent / "product.db", installs(30));
    test_support::FakeBattlenet fake;
    for (int i = 0; i < 30; ++i) {
        fake.reply("eu", "game" + std::to_string(i),
                   test_support::FakeResponse{
                       .status = 200, .body = test_support::version_table({{"eu", "bbbb"}}), .delay = 50ms});
    }
    // In the refused case the fake still holds its 30 replies, but the base address names a closed
    // port, so the lookups go there instead.
    const std::string base = service == Service::refused
                                 ? "http://localhost:" + std::to_string(test_support::closed_port())
                                 : fake.base();
    test_support::FakeClock clock;
    battlenet::VersionCache cache(clock);
    runtime::HttpClient http;
    runtime::Runtime runtime(test_support::small_runtime());
    const auto once = [&] {
        return test_support::run_awaitable(battlenet::games_with_updates(
            runtime, {agent, "https://art"}, battlenet::VersionService{http, base, cache}));
    };
    // One call outside the timed loop fills the cache. The clock stands still in this case, so the
    // entries do not age between iterations.
    if (service == Service::warm) {
        benchmark::DoNotOptimize(once());
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(once());
        // The refused case ages the cache too, so that cold and refused iterations start alike.
        // The first iteration needs no such step, since the cache starts out empty.
        if (service != Service::warm) {
            state.PauseTiming();
            clock.advance(1800s);  // every entry stale again
            state.ResumeTiming();
        }
    }
    std::filesystem::remove_all(agent);
}
// Each Arg is a Service value that the function casts back from state.range(0). Real time matters
// because a cold pass mostly waits: 30 lookups of 50 ms one after another take at least 1.5 s, and
// CPU time would show little of that.
BENCHMARK(BM_GamesWithUpdates30)
    ->Arg(static_cast<int>(Service::cold))
    ->Arg(static_cast<int>(Service::warm))
    ->Arg(static_cast<int>(Service::refused))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
