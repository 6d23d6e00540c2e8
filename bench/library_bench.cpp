// The owned-games library at scale: 5,000 cached games of one user read back and written as the reply
// JSON (the "cache" answer), the whole library_get call through the real dispatcher from the call to its
// answer's text (the program's side of the bridge's round trip), and the cache rewrite (DELETE plus 5,000
// INSERTs in one transaction) that a fresh answer does while holding the Db lock.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "db/db.h"
#include "db/game_cache.h"
#include "library/commands.h"
#include "library/owned_games.h"
#include "runtime/command/dispatcher.h"
#include "support/fake_app.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

// Keys both the cached games and the user row that the dispatcher benchmark inserts, so the two
// describe the same user.
constexpr const char* kSteamId = "76561198000000001";

// Builds the same rows on every run. Ids go 10, 20, 30 and so on, up to 50,000 for 5,000 rows.
// Titles are scrambled by a multiplier that shares no factor with 5,000, so they stay distinct but
// out of order: 0, 2919, 838. Every third row, from the first, has no value in its optional time.
std::vector<db::CachedGame> games(std::size_t n) {
    std::vector<db::CachedGame> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(db::CachedGame{static_cast<std::uint32_t>(10 + i * 10),
                                     "Game Title " + std::to_string(i * 7919 % n),
                                     static_cast<std::uint32_t>(i * 13 % 100000),
                                     "https://media.example/steamcommunity/public/images/apps/" +
                                         std::to_string(i) + "/0123456789abcdef0123456789abcdef01234567.jpg",
                                     1700000000, i % 3 == 0 ? std::optional<std::int64_t>() : 1690000000,
                                     static_cast<std::uint32_t>(i % 50)});
    }
    return out;
}

// Aborts the whole program on failure, since no benchmark here can measure anything without its
// database.
std::shared_ptr<db::Db> open_db(const std::filesystem::path& dir) {
    auto opened = db::open(dir);
    if (!opened) {
        std::abort();
    }
    return *opened;
}

// The rows are stored before the loop, so the timing covers only reading them back and writing the
// JSON.
void BM_LibraryCacheReadAndJson(benchmark::State& state) {
    const auto dir = test_support::make_temp_dir("library-bench");
    auto db = open_db(dir);
    const auto rows = games(5000);
    if (!db::replace_cached_games(*db, kSteamId, rows)) {
        std::abort();
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Read afresh in each pass, because the rows are moved into the OwnedLibrary that is
        // written out.
        auto cached = db::read_cached_games(*db, kSteamId);
        const auto text = library::write_library(
            library::OwnedLibrary{std::move(*cached), 1700000000, library::LibrarySource::cache});
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // Holds the size from the last pass; every pass writes the same rows, so one value describes
    // them all.
    state.counters["json_bytes"] = static_cast<double>(bytes);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LibraryCacheReadAndJson)->Unit(benchmark::kMillisecond);

void BM_LibraryGetThroughDispatcher(benchmark::State& state) {
    test_support::TestObjects objects;
    test_support::FakeApp app;
    const auto dir = test_support::make_temp_dir("library-bench");
    auto db = open_db(dir);
    auto rows = games(5000);
    const std::int64_t now = db::unix_now();
    // Replaces the fixed fetch time from games() with the current one, so the rows look as if they
    // had just been fetched.
    for (auto& row : rows) {
        row.fetched_at = now;
    }
    if (!db::replace_cached_games(*db, kSteamId, rows) || !db->with([](db::Connection& c) {
            return c.exec(std::string("INSERT INTO user (steam_id, persona_name, avatar_url, created_at) "
                                      "VALUES ('") +
                          kSteamId + "', 'Me', 'https://a', 1)");
        })) {
        std::abort();
    }
    // The command dependencies below carry only the web and key cache objects. The database goes
    // in through the app's states, before the first dispatch.
    app.states().manage(db);
    runtime::Dispatcher dispatcher(library::commands(library::Deps{objects.web, objects.key_cache}), app, {},
                                   objects.runtime.executor());
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new probe per call, so each wait sees only its own answer.
        test_support::CallProbe probe;
        dispatcher.dispatch(probe.call("library_get", R"({"forceRefresh":false})"));
        // Blocks the benchmark thread until the answer arrives, so the hand-over between threads
        // is part of the measured time.
        const auto reply = probe.wait();
        if (!reply || !reply->ok) {
            state.SkipWithError("library_get failed");
            // A call still unanswered answers into `probe` and reaches `app`, which go before the runtime.
            objects.join_threads();
            objects.runtime.shutdown();
            break;
        }
        bytes = reply->json.size();
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
    std::filesystem::remove_all(dir);
}
// The calling thread mostly waits, so its CPU time would understate a call; wall time is used
// instead.
BENCHMARK(BM_LibraryGetThroughDispatcher)->Unit(benchmark::kMillisecond)->UseRealTime();

// The database starts empty, so the first pass has nothing to delete. Each later pass replaces the
// 5,000 rows left by the one before, which is the usual cost of a refresh.
void BM_LibraryCacheRewrite(benchmark::State& state) {
    const auto dir = test_support::make_temp_dir("library-bench");
    auto db = open_db(dir);
    const auto rows = games(5000);
    for (auto _ : state) {
        if (!db::replace_cached_games(*db, kSteamId, rows)) {
            state.SkipWithError("rewrite failed");
            break;
        }
    }
    state.counters["rows"] = 5000;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LibraryCacheRewrite)->Unit(benchmark::kMillisecond);

}  // namespace
