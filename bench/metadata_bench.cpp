// The store metadata at library scale: app_metadata_get for 5,000 ids (one statement with 5,000
// placeholders, then the reply JSON) as the main thread runs it, and a full metadata refresh of 5,000 ids
// against the loopback store fake with 20 ms per reply: the number of requests and the wall time.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "db/db.h"
#include "metadata/cache.h"
#include "runtime/http/http_client.h"
#include "runtime/text/json.h"
#include "support/fake_steam.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"

namespace {

// Sets the size of the id list, and through it the stored rows and the fake store's catalogue.
constexpr std::size_t kApps = 5000;

// Gives 10, 20, 30 and so on up to 50,000, without duplicates, so each id stands for one row.
std::vector<std::uint32_t> app_ids() {
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < kApps; ++i) {
        ids.push_back(static_cast<std::uint32_t>(10 + i * 10));
    }
    return ids;
}

std::shared_ptr<db::Db> open_db(const std::filesystem::path& dir) {
    auto opened = db::open(dir);
    if (!opened) {
        std::abort();
    }
    return *opened;
}

// Makes one row per id, in the order given. The list fields are already JSON array text, not
// vectors. The flag after the id is true for ids divisible by 3, here 30, 60, 90 and so on.
std::vector<metadata::AppMetadata> rows(const std::vector<std::uint32_t>& ids) {
    std::vector<metadata::AppMetadata> out;
    for (const std::uint32_t id : ids) {
        const std::string art = "https://assets.example/store_item_assets/steam/apps/" + std::to_string(id);
        out.push_back(metadata::AppMetadata{id, id % 3 == 0, "[1,2,22,28,62]", 1700000000, 1999, "USD", 10,
                                            1700000000, art + "/library_600x900_2x.jpg?t=1",
                                            art + "/header.jpg?t=1", "[19,492,21,597,4182]",
                                            art + "/library_hero.jpg?t=1", "US"});
    }
    return out;
}

void BM_AppMetadataGet5000(benchmark::State& state) {
    const auto dir = test_support::make_temp_dir("metadata-bench");
    auto db = open_db(dir);
    const auto ids = app_ids();
    const auto stored = rows(ids);
    // Stored once before the loop, so the insert cost stays out of the timing.
    if (!metadata::upsert_rows(*db, stored)) {
        std::abort();
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        // One pass covers the read, the search for ids that need fetching and the JSON with both.
        // The list of ids is reused unchanged between passes.
        auto cached = metadata::cached_with_stale_ids(*db, ids);
        const std::string text = metadata::write_entries(cached->rows, "needs_fetch", cached->needs_fetch);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["json_bytes"] = static_cast<double>(bytes);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AppMetadataGet5000)->Unit(benchmark::kMillisecond);

// Uses the same ids and rows as BM_AppMetadataGet5000 but stops after the database read. Comparing
// the two shows how much of that figure is not the query.
void BM_AppMetadataSqlOnly5000(benchmark::State& state) {
    const auto dir = test_support::make_temp_dir("metadata-bench");
    auto db = open_db(dir);
    const auto ids = app_ids();
    if (!metadata::upsert_rows(*db, rows(ids))) {
        std::abort();
    }
    for (auto _ : state) {
        auto read = db::read_app_metadata(*db, ids);
        // Marks the result as used, so the compiler cannot treat the read as dead work.
        benchmark::DoNotOptimize(read->data());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AppMetadataSqlOnly5000)->Unit(benchmark::kMillisecond);

// Starts from an empty metadata database. The fake, the client and the catalogue are set up before
// the loop, so the timing covers the refreshes alone.
void BM_MetadataRefresh5000At20ms(benchmark::State& state) {
    const auto dir = test_support::make_temp_dir("metadata-bench");
    auto db = open_db(dir);
    const auto ids = app_ids();
    test_support::FakeSteam steam;
    std::map<std::uint32_t, std::string> catalogue;
    for (const std::uint32_t id : ids) {
        // Pieces together one store item as JSON. For id 10 the asset format reads
        // steam/apps/10/${FILENAME}?t=1, where ${FILENAME} is literal text for the reader of the
        // reply to fill in with the file names listed beside it.
        catalogue[id] =
            "{\"appid\":" + std::to_string(id) +
            R"(,"categories":{"supported_player_categoryids":[2],"feature_categoryids":[1,22,28]},)"
            R"("tagids":[19,492,21,597,4182],"assets":{"asset_url_format":"steam/apps/)" +
            std::to_string(id) +
            R"(/${FILENAME}?t=1","library_capsule":"library_600x900.jpg","library_capsule_2x":)"
            R"("library_600x900_2x.jpg","header":"header.jpg","library_hero":"library_hero.jpg"}})";
    }
    // The delay applies to each reply, so the wall time depends on how many requests are made and
    // how far they overlap. Fifty sent strictly one after another would wait at least 1 s.
    steam.store_catalogue(std::move(catalogue), std::chrono::milliseconds(20));
    const runtime::Endpoints endpoints = steam.endpoints();
    runtime::HttpClient http;
    const steam_api::Web web{http, endpoints};
    std::size_t written = 0;
    for (auto _ : state) {
        // Drives the coroutine to its end before going on, so refreshes never overlap. The second
        // one finds the database as the first left it.
        auto result = test_support::run_awaitable(metadata::refresh(*db, web, ids));
        if (!result) {
            state.SkipWithError("refresh failed");
            break;
        }
        written = result->rows.size();
    }
    // The fake counts requests across all passes, so the total is divided by the passes: 200
    // requests over two refreshes would show as 100.
    state.counters["requests_per_refresh"] =
        static_cast<double>(steam.count(test_support::FakeSteam::kStoreItems)) /
        static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(written);
    std::filesystem::remove_all(dir);
}
// A fixed two passes keeps the run short, as otherwise the library would choose the number itself
// from the measured time.
BENCHMARK(BM_MetadataRefresh5000At20ms)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
