// The group and friends views at scale: friends_list over 1,000 friends and presence over 300 against the
// loopback Steam fake with 20 ms per reply (wall time and requests made), the friend entries' sort and
// JSON alone, and group_shared_games for 16 people with 2,000 cached games each: the aggregation and sort
// alone, the answer's text alone, one library's read (one hold of the Db lock), then the whole call with its
// cache reads and the longest wait a concurrent Db caller saw.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "db/db.h"
#include "db/game_cache.h"
#include "db/identity.h"
#include "friends_playing/roster.h"
#include "group/activity.h"
#include "group/friends.h"
#include "runtime/async/async.h"
#include "runtime/text/json.h"
#include "runtime/text/unicode_case.h"
#include "support/fake_steam.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"

namespace {

using test_support::FakeSteam;

// Times the group and friends calls in two ways: pure work on data built in memory, and whole
// calls against a temporary database and a Steam fake. FriendsWorld supplies the signed-in user,
// the fake and the client for the two loopback benchmarks. library_of and sixteen_libraries supply
// the overlapping libraries for the shared-games ones, which go from aggregation through text and
// a single read to the complete call. Setup failures abort the process, so no figure comes from a
// half-filled database.
constexpr const char* kUser = "76561198000000001";

std::string friend_id(std::size_t n) {
    return std::to_string(76561198100000000ULL + n);
}

std::shared_ptr<db::Db> open_db(const std::filesystem::path& dir) {
    auto opened = db::open(dir);
    if (!opened) {
        std::abort();
    }
    return *opened;
}

// Inserts the user that the later calls look up as signed in. It must run before any call that
// starts from the signed-in user.
void sign_in(db::Db& db) {
    auto done = db.with([](db::Connection& c) {
        return c.exec(
            std::string("INSERT INTO user (steam_id, persona_name, avatar_url, created_at) VALUES ('") +
            kUser + "', 'Me', 'https://a', 1)");
    });
    if (!done) {
        std::abort();
    }
}

// A Steam fake with `count` friends (names in mixed case and scripts), every one in a game.
void befriend(FakeSteam& steam, std::size_t count) {
    std::vector<std::string> ids;
    std::vector<std::string> players;
    for (std::size_t i = 0; i < count; ++i) {
        ids.push_back(friend_id(i));
        // The number scatters the names so they do not arrive in order: 7919 shares no factor with
        // the counts used here (1,000 and 300), so each number below count appears once. With
        // 1,000 friends, i = 1 gives 919 and i = 2 gives 838.
        const std::string name = (i % 3 == 0   ? "Zo\xC3\xAB "
                                  : i % 3 == 1 ? "alex "
                                               : "ALEX ") +
                                 std::to_string(i * 7919 % count);
        players.push_back(FakeSteam::player_json(friend_id(i), name, std::to_string(400 + i % 50), "Game"));
    }
    steam.friend_lists({{kUser, {.status = 200, .body = FakeSteam::friend_list_body(ids)}}});
    steam.players(players);
    steam.set_latency(std::chrono::milliseconds(20));
}

// Answers at once with a fixed key, so no key lookup enters the figures. It captures nothing, so
// the coroutine depends on no outside object.
const library::ApiKeySource kKey = []() -> boost::asio::awaitable<morvaine_api::ApiKeyResult> {
    co_return morvaine_api::ApiKeyResult(runtime::Secret("K3Y"));
};

// A signed-in user's database and the Steam fake with `friends` friends, reached over loopback.
struct FriendsWorld {
    explicit FriendsWorld(std::size_t friends) {
        sign_in(*db);
        befriend(steam, friends);
    }
    ~FriendsWorld() { std::filesystem::remove_all(dir); }
    // Not copyable, since each copy's destructor would delete the same folder.
    FriendsWorld(const FriendsWorld&) = delete;
    FriendsWorld& operator=(const FriendsWorld&) = delete;

    // Divides the requests since the fake started by the iterations, so call it after the loop,
    // and only if nothing outside the loop has sent requests. 55 requests over 5 iterations would
    // give 11.
    [[nodiscard]] double requests_per_call(const benchmark::State& state) {
        return static_cast<double>(steam.server().request_count()) / static_cast<double>(state.iterations());
    }

    // Declared in order of need: the folder before the database opened in it, and the fake, its
    // endpoints and the HTTP client before the web object built from them.
    const std::filesystem::path dir = test_support::make_temp_dir("group-bench");
    std::shared_ptr<db::Db> db = open_db(dir);
    FakeSteam steam;
    const runtime::Endpoints endpoints = steam.endpoints();
    runtime::HttpClient http;
    const steam_api::Web web{http, endpoints};
};

void BM_FriendsListOverLoopback(benchmark::State& state) {
    FriendsWorld world(1000);
    std::size_t entries = 0;
    for (auto _ : state) {
        auto list = test_support::run_awaitable(group::friends_list(*world.db, world.web, kKey));
        // A failed call leaves 0 here, so a broken run shows in the entries counter and not as a
        // fast result.
        entries = list ? list->size() : 0;
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["requests_per_call"] = world.requests_per_call(state);
}
BENCHMARK(BM_FriendsListOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FriendEntriesSortAndJson(benchmark::State& state) {
    std::vector<steam_api::PlayerSummary> summaries;
    for (std::size_t i = 0; i < 1000; ++i) {
        steam_api::PlayerSummary summary;
        summary.steamid = friend_id(i);
        // Half the names begin with a non-ASCII capital, so the sort has to lower more than plain
        // ASCII letters. The numbers are scattered so that the input is not already ordered.
        summary.personaname = (i % 2 == 0 ? "\xC3\x89milie " : "bob ") + std::to_string(i * 7919 % 1000);
        summary.avatarfull = "https://avatars.example/" + friend_id(i) + ".jpg";
        summaries.push_back(std::move(summary));
    }
    const std::set<std::string, std::less<>> members = {friend_id(3), friend_id(500)};
    for (auto _ : state) {
        // Built anew on each pass; otherwise the second pass would sort a list that is already
        // sorted.
        auto entries = group::friend_entries(summaries, members);
        // The return type is spelled out so that the name comes back by reference; a plain lambda
        // would copy the string each time it is called.
        runtime::unicode::sort_by_lowered(
            entries, [](const group::FriendEntry& e) -> const std::string& { return e.persona_name; });
        const auto text = runtime::json::dump(group::to_json(entries));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FriendEntriesSortAndJson)->Unit(benchmark::kMicrosecond);

void BM_PresenceOfFriendsOverLoopback(benchmark::State& state) {
    FriendsWorld world(300);
    std::size_t playing = 0;
    for (auto _ : state) {
        auto entries = test_support::run_awaitable(friends_playing::presence(
            *world.db, world.web, kKey, friends_playing::FriendsPlayingScope::friends));
        playing = entries ? entries->size() : 0;
    }
    state.counters["playing"] = static_cast<double>(playing);
    state.counters["requests_per_call"] = world.requests_per_call(state);
}
BENCHMARK(BM_PresenceOfFriendsOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// 2,000 games per person; people share half their games with the person before them.
std::vector<db::CachedGame> library_of(std::size_t person, std::int64_t fetched_at) {
    std::vector<db::CachedGame> games;
    for (std::size_t i = 0; i < 2000; ++i) {
        // Each person starts 1,000 games after the one before: person 0 has 0 to 19,990 and person
        // 1 has 10,000 to 29,990, in steps of ten. An app therefore belongs to at most two people.
        // Over 16 people that makes 17,000 different apps, 15,000 of them held by two.
        const auto app_id = static_cast<std::uint32_t>(10 * (person * 1000 + i));
        games.push_back(db::CachedGame{
            app_id, "Game " + std::to_string(app_id * 7919U % 100000U), static_cast<std::uint32_t>(i * 13),
            "https://media.example/" + std::to_string(app_id) + ".jpg", fetched_at, std::nullopt, 0});
    }
    return games;
}

std::vector<group::VisibleLibrary> sixteen_libraries() {
    std::vector<group::VisibleLibrary> libraries;
    for (std::size_t p = 0; p < 16; ++p) {
        libraries.push_back(group::VisibleLibrary{friend_id(p), library_of(p, 1700000000)});
    }
    return libraries;
}

void BM_SharedGamesAggregateAndSort(benchmark::State& state) {
    const auto libraries = sixteen_libraries();
    // 10 and 20 belong to person 0 alone, while 30,000 is held by persons 2 and 3, so the
    // installed set touches both shared and unshared apps.
    const std::set<std::uint32_t> installed = {10, 20, 30000};
    std::size_t games = 0;
    for (auto _ : state) {
        // The aggregation takes the libraries over; the copy it is handed is not part of the figure.
        state.PauseTiming();
        auto copy = libraries;
        state.ResumeTiming();
        const auto shared = group::aggregate_shared_games(std::move(copy), installed);
        games = shared.size();
        benchmark::DoNotOptimize(shared.data());
    }
    state.counters["games"] = static_cast<double>(games);
}
BENCHMARK(BM_SharedGamesAggregateAndSort)->Unit(benchmark::kMillisecond);

// The reply's text alone, from the finished report.
void BM_SharedGamesAnswerText(benchmark::State& state) {
    std::vector<std::string> owner_ids;
    for (std::size_t p = 0; p < 16; ++p) {
        owner_ids.push_back(friend_id(p));
    }
    // Built once before the loop from the same libraries and installed set as the aggregation
    // benchmark, so only the writing is timed.
    const group::SharedGamesReport report{
        group::aggregate_shared_games(sixteen_libraries(), {10, 20, 30000}), {}, 1700000000, owner_ids};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto text = group::write_shared_games(report);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SharedGamesAnswerText)->Unit(benchmark::kMillisecond);

// One person's cached library read back: the longest the whole call holds the Db lock at a time.
void BM_SharedGamesOneLibraryRead(benchmark::State& state) {
    const auto dir = test_support::make_temp_dir("group-bench");
    auto db = open_db(dir);
    // Written once before the loop; each pass then reads the same 2,000 rows.
    if (!db::replace_cached_games(*db, kUser, library_of(0, 1700000000))) {
        std::abort();
    }
    for (auto _ : state) {
        auto games = db::read_cached_games(*db, kUser);
        benchmark::DoNotOptimize(games->data());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SharedGamesOneLibraryRead)->Unit(benchmark::kMillisecond);

void BM_SharedGamesWholeCallFromFreshCache(benchmark::State& state) {
    const auto dir = test_support::make_temp_dir("group-bench");
    auto db = open_db(dir);
    sign_in(*db);
    // The libraries are stamped with the current time so that they count as fresh; a stale stamp
    // could send the call to Steam and change what is measured.
    const std::int64_t now = db::unix_now();
    for (std::size_t p = 0; p < 16; ++p) {
        // Person 0 is the signed-in user and needs no member row. For the other 15 the row is
        // inserted first and the library after it, and a failure of either aborts.
        const std::string id = p == 0 ? std::string(kUser) : friend_id(p);
        if (p > 0 && !db->with([&](db::Connection& c) {
                return c.exec("INSERT INTO group_member VALUES ('" + id + "', 'm" + std::to_string(p) +
                              "', 'https://a', 1)");
            })) {
            std::abort();
        }
        if (!db::replace_cached_games(*db, id, library_of(p, now))) {
            std::abort();
        }
    }
    FakeSteam steam;  // any request would be counted here
    const runtime::Endpoints endpoints = steam.endpoints();
    runtime::HttpClient http;
    const steam_api::Web web{http, endpoints};
    runtime::RuntimeOptions options;
    options.io_threads = 1;
    options.blocking_threads = 1;
    runtime::Runtime runtime(options);

    // A second caller that takes the Db lock again and again; its longest wait bounds the longest hold.
    std::atomic<bool> stop = false;
    // Only the probe thread writes this, so reading it, taking the maximum and storing it back
    // cannot lose an update.
    std::atomic<std::int64_t> longest_wait_us = 0;
    std::thread probe([&] {
        while (!stop) {
            const auto start = std::chrono::steady_clock::now();
            (void)db->with([](db::Connection&) { return std::expected<void, db::DbError>{}; });
            const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
            longest_wait_us = std::max<std::int64_t>(longest_wait_us, waited);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    std::size_t games = 0;
    for (auto _ : state) {
        // Timed together with the writing of the text, so the figure covers the call up to the
        // finished answer. On failure the text is empty and games is 0.
        auto report = test_support::run_awaitable(group::shared_games(*db, web, kKey, runtime));
        const auto text = report ? group::write_shared_games(*report) : std::string();
        games = report ? report->games.size() : 0;
        benchmark::DoNotOptimize(text.data());
    }
    // The probe uses the database and locals of this function by reference, so it is joined before
    // the results are read and before anything is torn down.
    stop = true;
    probe.join();
    state.counters["games"] = static_cast<double>(games);
    // Counts requests over the whole benchmark; anything above 0 means that a call went to Steam
    // and did not run from the cache alone.
    state.counters["requests"] = static_cast<double>(steam.server().request_count());
    state.counters["longest_db_wait_ms"] = static_cast<double>(longest_wait_us.load()) / 1000.0;
    state.SetLabel("aim: whole call <= 30 ms, longest_db_wait_ms <= 5");
    // The runtime is stopped and joined before the HTTP client is stopped, and the folder goes
    // last, after the work that used its database has ended.
    runtime.stop();
    runtime.join();
    http.stop();
    runtime.shutdown();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SharedGamesWholeCallFromFreshCache)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
