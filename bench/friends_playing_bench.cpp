// The friends-playing report at scale, against the loopback Steam and product fakes at 100 ms per reply:
// 300 friends (every fifth hides the library), 500 games each of which about 3 were played lately. Cold
// (nothing cached), warm (libraries and store data cached, the report computed again) and a report-cache
// hit; then the same cold run on a write-ahead log, and with one library stalling past the client's 10 s
// limit. Each reports wall time, requests per route, the most in flight per route, peak RSS, the settings
// read's latency on a probe thread (p99 and the longest), and the longest wait of a second thread that takes
// the Db lock every 0.2 ms (the longest hold it met, within that gap; a descheduled probe thread adds to it).
// Then grouping and sorting alone for 300 people x 2,000 games, and a speed-test run against a download
// endpoint paced to 50 Mbps.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include "crowdsource/estimate.h"
#include "db/db.h"
#include "friends_playing/report.h"
#include "morvaine_api/api_key.h"
#include "morvaine_api/client.h"
#include "settings/commands.h"
#include "speed_test/speed_test.h"
#include "support/fake_product.h"
#include "support/fake_steam.h"
#include "support/loopback_endpoints.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::FakeResponse;
using test_support::FakeSteam;

// Builds a complete fake world per benchmark (Rig), runs the friends-playing computation in it and
// reports what it cost. measured_compute is the shared core: it snapshots the fakes' request
// totals, starts two probe threads on the database, runs the timed loop, joins the probes and
// turns the differences into counters. The cold, write-ahead-log and stalled variants differ in
// how they prepare the rig, while the warm one first runs an uncounted computation on it. The
// cache-hit, grouping and speed-test benchmarks have timed loops of their own.
constexpr const char* kUser = "76561198000000001";
constexpr int kFriends = 300;
constexpr int kGamesEach = 500;
// The recently played apps take the ids 10,000 to 10,399, clear of the 1 to 2,000 used for the
// rest of a library, so the two groups cannot mix.
constexpr std::uint32_t kRecentBase = 10'000;
constexpr std::uint32_t kRecentApps = 400;

// The ids have the same number of digits for the n used here, so sorting them as text also sorts
// them by number.
std::string friend_id(int n) {
    return std::to_string(76561198100000000LL + n);
}

// The first three games are the recent ones. Their ids step by three per person and wrap after
// 400: person 1 gets 10,003 to 10,005, and person 134 gets 10,002 to 10,004, so friends overlap
// and groups form. The other 497 ids step by 13 modulo 2,000; as 13 shares no factor with 2,000,
// none repeats within one library.
FakeResponse library_of(int person) {
    nlohmann::json games = nlohmann::json::array();
    for (int j = 0; j < kGamesEach; ++j) {
        const bool recent = j < 3;
        const auto app = recent ? kRecentBase + static_cast<std::uint32_t>(person * 3 + j) % kRecentApps
                                : 1 + static_cast<std::uint32_t>(person * 7 + j * 13) % 2000;
        games.push_back({{"appid", app},
                         {"name", "Game " + std::to_string(app)},
                         {"playtime_forever", 100 + j},
                         {"playtime_2weeks", recent ? 30 + j : 0},
                         {"img_icon_url", "icon"},
                         {"rtime_last_played", 1'600'000'000}});
    }
    return FakeResponse{
        .status = 200,
        .body = nlohmann::json{{"response", {{"game_count", kGamesEach}, {"games", games}}}}.dump()};
}

// Takes the samples by value, so sorting leaves the caller's vector as it was. No samples give 0.
// The position is cut to a whole number: with 100 samples, p = 0.99 gives 98.01 and so the second
// largest, while p = 1.0 gives the largest.
double percentile_ms(std::vector<std::int64_t> ns, double p) {
    if (ns.empty()) {
        return 0;
    }
    std::sort(ns.begin(), ns.end());
    return static_cast<double>(ns[static_cast<std::size_t>(p * static_cast<double>(ns.size() - 1))]) / 1e6;
}

// The peak belongs to the whole process and never falls, so a benchmark that runs later in the
// same process reports at least the peak of those before it. Linux gives the value in kilobytes.
long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The peers and the program's objects of one run.
struct Rig {
    // Runs after the members below are built, so both fakes already listen while their replies are
    // filled in. Friends are numbered 1 to 300; the 60 whose number divides by five answer with an
    // empty response object, which leaves 240 readable libraries.
    explicit Rig(std::optional<int> stalled_friend = std::nullopt) {
        std::vector<std::string> ids;
        std::vector<std::string> players;
        std::map<std::string, FakeResponse> libraries;
        for (int i = 1; i <= kFriends; ++i) {
            ids.push_back(friend_id(i));
            players.push_back(FakeSteam::player_json(friend_id(i), "Friend " + std::to_string(i)));
            libraries[friend_id(i)] =
                i % 5 == 0 ? FakeResponse{.status = 200, .body = R"({"response":{}})"} : library_of(i);
        }
        if (stalled_friend) {
            // Half the body, then silence until the client gives up at its 10 s limit (the fake sets each
            // reply's delay itself, so the stall is in the body).
            libraries[friend_id(*stalled_friend)].mode = FakeResponse::Mode::stall;
        }
        // The user owns 10,000 to 10,049, an eighth of the recent range, so the report meets both
        // owned and unowned games.
        nlohmann::json own = nlohmann::json::array();
        for (std::uint32_t app = kRecentBase; app < kRecentBase + 50; ++app) {
            own.push_back({{"appid", app},
                           {"name", "Own"},
                           {"playtime_forever", 1},
                           {"playtime_2weeks", 0},
                           {"img_icon_url", ""},
                           {"rtime_last_played", 0}});
        }
        libraries[kUser] = FakeResponse{
            .status = 200, .body = nlohmann::json{{"response", {{"game_count", 50}, {"games", own}}}}.dump()};
        steam.set_latency(100ms);
        steam.friend_lists({{kUser, {.status = 200, .body = FakeSteam::friend_list_body(ids)}}});
        steam.players(std::move(players));
        steam.libraries(std::move(libraries));
        // Covers the whole recent range and nothing else, with the category alternating between
        // odd and even ids.
        std::map<std::uint32_t, std::string> catalogue;
        for (std::uint32_t app = kRecentBase; app < kRecentBase + kRecentApps; ++app) {
            catalogue[app] = R"({"appid":)" + std::to_string(app) +
                             R"(,"categories":{"supported_player_categoryids":)" + (app % 2 ? "[2]" : "[1]") +
                             "}}";
        }
        steam.store_catalogue(std::move(catalogue), 100ms);
        // The reply is keyed by the app asked for, so the id has to be cut out of the target. For
        // "/api/appdetails?appids=10003&x=1" the name starts at 16 and the ampersand is at 28,
        // which leaves 28 - 16 - 7 = 5 characters. Without an ampersand the length wraps to a huge
        // number and substr stops at the end of the text. The id must come before the first
        // ampersand.
        steam.server().route("GET", "/api/appdetails", [](const test_support::RecordedRequest& request) {
            const auto at = request.target.find("appids=");
            const std::string id = request.target.substr(at + 7, request.target.find('&') - at - 7);
            return FakeResponse{
                .status = 200,
                .body = R"({")" + id +
                        R"(":{"success":true,"data":{"linux_requirements":{"minimum":"Storage: 20 GB"}}}})",
                .delay = 100ms};
        });
        // The crowd knows every fourth app.
        product.server().route(
            "GET", "/lumenhaven/installation/*", [](const test_support::RecordedRequest& request) {
                // The app id is the last path segment. Of the 400 recent apps, 100 divide by four
                // and get a size; the others get a 404 after the same delay, so a miss costs as
                // much time as a hit.
                const auto app = std::stoul(request.path().substr(request.path().rfind('/') + 1));
                if (app % 4 != 0) {
                    return FakeResponse{.status = 404, .delay = 100ms};
                }
                return FakeResponse{
                    .status = 200,
                    .body = R"({"app_id":1,"size_bytes_median":30000000000,"sample_count":5})",
                    .delay = 100ms};
            });
        // A constructor has no benchmark state to report an error to, so a database that does not
        // open ends the process.
        auto opened = db::open(home.data_home() / "app");
        if (!opened) {
            std::abort();
        }
        db = *opened;
        (void)db->with([](db::Connection& c) {
            return c.exec(
                std::string("INSERT INTO user (steam_id, persona_name, avatar_url, created_at) VALUES ('") +
                kUser + "', 'Me', '', 1); INSERT INTO speed_test_result (mbps, measured_at) VALUES (100, 1)");
        });
        // The key goes into the key store and into the cache; sources() builds both of its key
        // readers on the cache.
        objects.keys.put("steam-api-key", "BENCH-KEY");
        morvaine_api::set_cached_api_key(objects.key_cache, runtime::Secret("BENCH-KEY"));
    }

    // Bundles the rig's own objects for compute_report, so the rig has to stay alive while the
    // result is in use. The installed-games source answers with an empty list, which keeps the
    // games installed on the machine running the benchmark out of the figures.
    friends_playing::ReportDeps sources() {
        return friends_playing::ReportDeps{
            objects.web, morvaine_api::api_key_source(objects.key_cache), objects.region_cache,
            crowdsource::Lookup{client, morvaine_api::api_key_source(objects.key_cache), permits},
            []() -> boost::asio::awaitable<std::vector<steam_local::InstalledSteamGame>> {
                co_return std::vector<steam_local::InstalledSteamGame>{};
            }};
    }

    // The same ids the friend list serves, in sorted order. The cache-hit benchmark uses this list
    // as part of its cache key, so it must equal what member_ids returns there or the lookup
    // misses.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (int i = 1; i <= kFriends; ++i) {
            out.push_back(friend_id(i));
        }
        std::ranges::sort(out);
        return out;
    }

    // Member order matters, because members are built from top to bottom and destroyed in reverse.
    // The fakes come before objects, whose endpoints carry their URLs, and client comes after the
    // objects it is built from. The home stands first, so it is destroyed after the database
    // handle that points into it.
    test_support::TempHome home;
    FakeSteam steam;
    test_support::FakeProduct product;
    // Four Steam endpoints share one server, which is why requests are told apart by route and not
    // by host.
    test_support::TestObjects objects{test_support::loopback_endpoints({
        {runtime::Endpoint::steam_api, steam.server().url()},
        {runtime::Endpoint::steam_store, steam.server().url()},
        {runtime::Endpoint::steam_assets, steam.server().url()},
        {runtime::Endpoint::steam_media, steam.server().url()},
        {runtime::Endpoint::product_api, product.base_url()},
    })};
    morvaine_api::Client client{objects.http, objects.endpoints};
    crowdsource::LookupPermits permits;
    std::shared_ptr<db::Db> db;
};

// Request totals since the rig's servers started; only the difference between two snapshots
// describes a run. The values in counts() are given by position, so both must keep the same order.
struct Counts {
    std::size_t libraries, summaries, friend_lists, items, details, crowd;
};

Counts counts(Rig& rig) {
    return Counts{rig.steam.count(FakeSteam::kOwnedGames), rig.steam.count(FakeSteam::kPlayerSummaries),
                  rig.steam.count(FakeSteam::kFriendList), rig.steam.count(FakeSteam::kStoreItems),
                  rig.steam.count("/api/appdetails"),      rig.product.server().request_count()};
}

// One computation with a settings reader beside it; fills the state's counters.
void measured_compute(benchmark::State& state, Rig& rig) {
    // Taken before the probes and the loop, so that requests from an earlier warm-up on the same
    // rig drop out of the differences.
    const Counts before = counts(rig);
    std::atomic<bool> stop{false};
    // Written by the probe thread alone and read only after its join, so it needs no lock. The
    // same holds for the lock probe's waits.
    std::vector<std::int64_t> reads;
    std::thread probe([&] {
        while (!stop) {
            const auto start = Clock::now();
            (void)settings::settings_get(*rig.db);
            reads.push_back((Clock::now() - start).count());
            std::this_thread::sleep_for(5ms);
        }
    });
    // A second probe takes the Db lock for nothing every 0.2 ms: its longest wait is the longest hold it
    // met, short by at most the gap between two of its tries.
    std::vector<std::int64_t> waits;
    std::thread lock_probe([&] {
        while (!stop) {
            const auto start = Clock::now();
            (void)rig.db->with([](db::Connection&) -> std::expected<void, db::DbError> { return {}; });
            waits.push_back((Clock::now() - start).count());
            std::this_thread::sleep_for(200us);
        }
    });
    const friends_playing::ReportDeps sources = rig.sources();
    // Matches the row the rig inserted for the signed-in user: the same id, name, empty avatar and
    // creation time.
    db::User user{kUser, "Me", "", false, 1};
    std::size_t games = 0;
    bool ok = false;
    // The registrations ask for one iteration. A second pass would find the libraries and store
    // data of the first already cached and would no longer be a cold run.
    for (auto _ : state) {
        auto report = test_support::run_awaitable(
            friends_playing::compute_report(*rig.db, sources, user, rig.ids(), db::unix_now()));
        ok = report.has_value();
        games = ok ? report->games.size() : 0;
    }
    // Both probes are joined before the check below can return: destroying a thread that is still
    // joinable ends the process, and the sample vectors may only be read once their writers are
    // done.
    stop = true;
    probe.join();
    lock_probe.join();
    if (!ok) {
        state.SkipWithError("the report failed");
        return;
    }
    const Counts after = counts(rig);
    state.counters["games"] = static_cast<double>(games);
    state.counters["req_GetOwnedGames"] = static_cast<double>(after.libraries - before.libraries);
    state.counters["req_GetPlayerSummaries"] = static_cast<double>(after.summaries - before.summaries);
    state.counters["req_GetItems"] = static_cast<double>(after.items - before.items);
    state.counters["req_appdetails"] = static_cast<double>(after.details - before.details);
    state.counters["req_crowd"] = static_cast<double>(after.crowd - before.crowd);
    // The in-flight peaks are read as the servers hold them and are not set against the first
    // snapshot, unlike the request counts above.
    state.counters["max_inflight_GetOwnedGames"] =
        static_cast<double>(rig.steam.server().max_in_flight(FakeSteam::kOwnedGames));
    state.counters["max_inflight_appdetails"] =
        static_cast<double>(rig.steam.server().max_in_flight("/api/appdetails"));
    state.counters["max_inflight_crowd"] =
        static_cast<double>(rig.product.server().max_in_flight("/lumenhaven/installation/"));
    state.counters["settings_get_p99_ms"] = percentile_ms(reads, 0.99);
    state.counters["settings_get_max_ms"] = percentile_ms(reads, 1.0);
    state.counters["db_lock_wait_max_ms"] = percentile_ms(waits, 1.0);
    state.counters["db_lock_probes"] = static_cast<double>(waits.size());
    state.counters["peak_rss_mb"] = static_cast<double>(peak_rss_kb()) / 1024.0;
}

void BM_FriendsPlayingCold(benchmark::State& state) {
    Rig rig;
    measured_compute(state, rig);
    state.SetLabel("aim: settings_get_p99_ms <= 3 (database on disk)");
}
// Real time is the measure because the run mostly waits for delayed replies, which CPU time would
// hardly show.
BENCHMARK(BM_FriendsPlayingCold)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The cold run once more on a database switched to write-ahead logging (the program keeps SQLite's
// defaults): what the journal costs the settings read beside the library writes. Commits synced as now
// (synchronous FULL, durable), then synced only at checkpoints (NORMAL: the last commits can be lost to a
// power cut, never to a crash of the program).
void BM_FriendsPlayingColdWriteAheadLog(benchmark::State& state) {
    Rig rig;
    const std::string level = state.range(0) == 0 ? "FULL" : "NORMAL";
    // Goes through the same Db that the run uses, since SQLite keeps the synchronous level per
    // connection; the journal mode is stored in the database file. Argument 0 picks FULL and 1
    // picks NORMAL.
    const auto switched = rig.db->with([&level](db::Connection& c) {
        return c.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=" + level);
    });
    if (!switched) {
        state.SkipWithError("the journal mode could not be switched");
        return;
    }
    measured_compute(state, rig);
}
BENCHMARK(BM_FriendsPlayingColdWriteAheadLog)
    ->ArgName("synchronous_normal")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The first computation fills the library and store caches outside the timed loop.
// measured_compute takes its snapshot afterwards, so the request counters show only what the
// second computation still had to ask for.
void BM_FriendsPlayingWarm(benchmark::State& state) {
    Rig rig;
    const friends_playing::ReportDeps sources = rig.sources();
    db::User user{kUser, "Me", "", false, 1};
    (void)test_support::run_awaitable(
        friends_playing::compute_report(*rig.db, sources, user, rig.ids(), db::unix_now()));
    measured_compute(state, rig);
}
BENCHMARK(BM_FriendsPlayingWarm)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_FriendsPlayingCacheHit(benchmark::State& state) {
    Rig rig;
    friends_playing::ReportCache cache;
    friends_playing::FriendsPlayingReport stored;
    stored.fetched_at = db::unix_now();
    // Stored under the friends scope and the sorted ids with the current time. The report itself
    // is empty, because the loop only asks whether a fresh entry exists and does not use its
    // content.
    cache.store({friends_playing::FriendsPlayingScope::friends, rig.ids()}, stored.fetched_at,
                friends_playing::write_report(stored));
    const library::ApiKeySource key = morvaine_api::api_key_source(rig.objects.key_cache);
    const auto before = rig.steam.server().request_count();
    bool hit = false;
    for (auto _ : state) {
        // The member ids are resolved on each pass, as they are half of the cache key; whatever
        // requests that takes show in the counter.
        auto ids = test_support::run_awaitable(friends_playing::member_ids(
            *rig.db, rig.objects.web, key, friends_playing::FriendsPlayingScope::friends));
        // A failed id lookup counts as a miss, and the test on ids comes first so that a failed
        // result is not dereferenced.
        hit = ids && cache.fresh({friends_playing::FriendsPlayingScope::friends, *ids}, db::unix_now());
    }
    if (!hit) {
        state.SkipWithError("no cache hit");
        return;
    }
    state.counters["requests"] = static_cast<double>(rig.steam.server().request_count() - before);
}
BENCHMARK(BM_FriendsPlayingCacheHit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_FriendsPlayingColdOneLibraryStalled(benchmark::State& state) {
    // Friend 7 does not divide by five, so the stall hits a full library and not one of the empty
    // replies.
    Rig rig(7);
    measured_compute(state, rig);
}
BENCHMARK(BM_FriendsPlayingColdOneLibraryStalled)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Grouping, joining and sorting alone: 300 people x 2,000 games, 3 recent each.
void BM_FriendsPlayingGroupAndSort(benchmark::State& state) {
    std::vector<friends_playing::FriendRecord> records;
    for (int i = 0; i < kFriends; ++i) {
        friends_playing::FriendRecord record{
            friend_id(i), "Friend " + std::to_string(i), "", std::nullopt, {}};
        for (int j = 0; j < 2000; ++j) {
            db::CachedGame game;
            // The 900 recent entries spread over 400 apps: 10,000 to 10,099 get three people each
            // and the other 300 apps get two. The remaining ids, 4 to 2,000, are the same for each
            // person but have no recent playtime.
            game.app_id = j < 3 ? kRecentBase + static_cast<std::uint32_t>(i * 3 + j) % kRecentApps
                                : static_cast<std::uint32_t>(1 + j);
            game.name = "Game " + std::to_string(game.app_id);
            game.playtime_2weeks = j < 3 ? 30 : 0;
            record.games.push_back(std::move(game));
        }
        records.push_back(std::move(record));
    }
    std::unordered_map<std::uint32_t, db::AppMetadata> metadata;
    for (std::uint32_t app = kRecentBase; app < kRecentBase + kRecentApps; ++app) {
        db::AppMetadata row;
        row.app_id = app;
        row.category_ids = app % 2 ? "[2]" : "[1,2]";
        metadata[app] = row;
    }
    // Empty on purpose of the setup: the join looks games up in both and finds none owned or
    // installed.
    const std::unordered_set<std::uint32_t> owned;
    const std::unordered_map<std::uint32_t, bool> installed;
    std::size_t games = 0;
    for (auto _ : state) {
        // Grouped anew on each pass because join_game takes each group over by move. Apps for
        // which it returns nothing are left out, so the games counter tells how many were kept.
        auto groups = friends_playing::group_by_app(records, 1'700'000'000);
        std::vector<friends_playing::PlayingGame> out;
        for (auto& [app, group] : groups) {
            if (auto game = friends_playing::join_game(app, std::move(group), metadata, owned, installed)) {
                out.push_back(std::move(*game));
            }
        }
        friends_playing::sort_games(out);
        games = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["games"] = static_cast<double>(games);
}
BENCHMARK(BM_FriendsPlayingGroupAndSort)->Unit(benchmark::kMillisecond);

// A whole speed-test run against a download endpoint paced to 50 Mbps (6,250,000 bytes per second).
void BM_SpeedTestAt50Mbps(benchmark::State& state) {
    test_support::TempHome home;
    test_support::FakeHttpServer server;
    test_support::serve_downloads(server, 6'250'000);
    test_support::TestObjects objects{
        test_support::loopback_endpoints({{runtime::Endpoint::speed_test, server.url()}})};
    auto opened = db::open(home.data_home() / "app");
    if (!opened) {
        state.SkipWithError("database");
        return;
    }
    const speed_test::Probe probe{objects.http, objects.endpoints, runtime::system_clock()};
    double mbps = 0;
    for (auto _ : state) {
        auto result = test_support::run_awaitable(speed_test::run(**opened, probe));
        if (!result) {
            // The error code is copied into a string first because SkipWithError is given a
            // null-terminated text.
            state.SkipWithError(std::string(speed_test::error_code(result.error())).c_str());
            return;
        }
        mbps = result->mbps;
        state.counters["samples"] = static_cast<double>(result->samples.size());
    }
    state.counters["mbps"] = mbps;
}
BENCHMARK(BM_SpeedTestAt50Mbps)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
