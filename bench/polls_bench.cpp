// Poll figures: one watcher pass over a 500-poll list with a 200-entry announced list, the loopback fake
// answering at once and the installed scan replaced by a ready list of 1,000 games (the scan itself is
// steam_scan_bench's); the same pass's pure part alone; and the body of poll_report with 5,000 cached owned
// games and 1,000 installed, with and without its database read.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "db/db.h"
#include "db/db_test_support.h"
#include "db/game_cache.h"
#include "morvaine_api/product_deps.h"
#include "polls/notices.h"
#include "polls/request.h"
#include "polls/watcher.h"
#include "runtime/async/clock.h"
#include "settings/store.h"
#include "support/curl_global.h"
#include "support/fake_product.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

// Must be the same in the user row and in the invitees of each poll, so that the polls concern the
// local user.
constexpr const char* kUser = "76561198000000001";

std::string poll_id(int n) {
    // Room for 32 hexadecimal digits and the terminating zero. The number is padded on the left,
    // so 10 becomes 30 zeros followed by "0a"'s two digits.
    char text[33];
    std::snprintf(text, sizeof text, "%032x", n);
    return text;
}

// 500 polls, half open invitations and half results closed just now, with five options each.
nlohmann::json poll_list(std::int64_t now) {
    // Even indexes are open and odd ones closed, which gives 250 of each.
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 500; ++i) {
        nlohmann::json options = nlohmann::json::array();
        for (int o = 0; o < 5; ++o) {
            // Poll 3 offers the ids 30, 40, 50, 60 and 70, so neighbouring polls share four of
            // their five games.
            options.push_back({{"appId", 10 * (i + o)}, {"name", "Game " + std::to_string(i + o)}});
        }
        // The library reads a list of pairs that start with a string as an object, while the three
        // plain invitee strings stay an array. The close time is turned from seconds into
        // milliseconds, and the leader is the id of the first option.
        list.push_back({{"pollId", poll_id(i)},
                        {"title", "Night " + std::to_string(i)},
                        {"status", i % 2 == 0 ? "open" : "closed"},
                        {"creatorSteamId", "76561198000000002"},
                        {"invitees", {"76561198000000003", kUser, "76561198000000004"}},
                        {"people", {{"76561198000000002", {{"name", "Alyx"}}}}},
                        {"closedAt", now * 1000},
                        {"leader", 10 * i},
                        {"options", options}});
    }
    return list;
}

// The ids are multiples of 20 and every fourth game is incomplete, so 750 of 1,000 are fully
// installed. Of the options of poll 3, games 40 and 60 are.
std::vector<steam_local::InstalledSteamGame> installed_games(int count) {
    std::vector<steam_local::InstalledSteamGame> games(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        games[static_cast<std::size_t>(i)].app_id = static_cast<std::uint32_t>(20 * i);
        games[static_cast<std::size_t>(i)].fully_installed = i % 4 != 0;
    }
    return games;
}

std::string announced_200() {
    nlohmann::json keys = nlohmann::json::array();
    for (int i = 0; i < 200; ++i) {
        // Numbers from 10,000 up lie outside the 0 to 499 of poll_list, so no stored key matches a
        // poll in the reply and none of its notices is held back by them.
        keys.push_back("invite:" + poll_id(10'000 + i));
    }
    return keys.dump();
}

void BM_PollWatchPass500(benchmark::State& state) {
    test_support::FakeProduct product;
    // Taken from the same clock that the pass is given, so the closed polls look recent to it.
    const std::int64_t now = runtime::system_clock().unix_now();
    product.reply("GET", "/lumenhaven/polls", 200, poll_list(now).dump());
    test_support::TestObjects objects(product.endpoints());
    objects.keys.put("device-token", "tok");
    const auto context =
        morvaine_api::product_deps(objects.web, objects.keys.store, objects.key_cache, objects.runtime);
    const auto data = test_support::make_temp_dir("poll-pass-db");
    auto db = db::open(data).value();
    db_test::exec(*db,
                  std::string("INSERT INTO user (steam_id, persona_name, avatar_url, created_at) VALUES ('") +
                      kUser + "', 'Me', '', 1)");
    const auto games = installed_games(1000);
    int shown = 0;
    const polls::PassDeps tools{*db,
                                context,
                                [&games] { return games; },
                                [&shown](update_watch::NotificationRequest) { ++shown; },
                                "bench",
                                "https://web.example/lumenhaven/polls",
                                runtime::system_clock()};
    const std::string stored = announced_200();
    for (auto _ : state) {
        // The timer stands still during the reset, so this database write stays out of the wall
        // time.
        state.PauseTiming();
        // Each pass starts from the same 200 keys, so each announces the same 500 notices.
        (void)settings::set(*db, polls::kNotifiedSetting, stored, 1);
        state.ResumeTiming();
        // The wrapper supplies the int result. Its closure is a temporary that lives until the
        // full expression ends, so the captured references hold while the coroutine runs.
        test_support::run_awaitable([&]() -> boost::asio::awaitable<int> {
            co_await polls::run_pass(tools);
            co_return 0;
        }());
    }
    // The counter adds up over all iterations, so it is divided by their number to give the
    // notices of one pass.
    state.counters["shown_per_pass"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PollWatchPass500)->Unit(benchmark::kMillisecond);
// The same function registered again with the CPU time of the whole process, so that work on
// threads other than the benchmark's own counts too.
BENCHMARK(BM_PollWatchPass500)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Name("BM_PollWatchPass500_process_cpu");

// The pass without its request, database and notifications: notices of 500 polls, the new list of keys.
void BM_PollNotices500(benchmark::State& state) {
    // A fixed time is enough here, because the list and the context are both built from it and no
    // clock is read.
    const std::int64_t now = 1'700'000'000;
    const auto list = poll_list(now);
    const auto installed = polls::fully_installed_ids(installed_games(1000));
    const auto stored = polls::parse_notified(announced_200()).value();
    const polls::NoticeDeps context{kUser, installed, now, "https://web.example/lumenhaven/polls"};
    for (auto _ : state) {
        const auto pending = polls::pending_notices(list, context);
        // The stored keys are const and the new list is a separate result, so each iteration
        // starts from the same input without a reset.
        benchmark::DoNotOptimize(polls::next_notified(stored, pending));
    }
}
BENCHMARK(BM_PollNotices500)->Unit(benchmark::kMicrosecond);

// The members below are initialised before the constructor body runs, so the body can already use
// the database. The directory must stay declared above the database opened in it.
struct ReportFixture {
    ReportFixture() {
        db_test::exec(*db, std::string("INSERT INTO user (steam_id, persona_name, avatar_url, created_at) "
                                       "VALUES ('") +
                               kUser + "', 'Me', '', 1)");
        std::vector<db::CachedGame> owned;
        for (int i = 0; i < 5000; ++i) {
            db::CachedGame game;
            // Ids run from 0 to 49,990 in steps of 10.
            game.app_id = static_cast<std::uint32_t>(10 * i);
            game.name = "Game " + std::to_string(i);
            game.fetched_at = 1;
            owned.push_back(std::move(game));
        }
        (void)db::replace_cached_games(*db, kUser, owned);
        for (int i = 0; i < 50; ++i) {
            // Each of these 50 ids is a multiple of 10 below 50,000, so all are owned, but only 18
            // are fully installed. Game 60 is, game 240 is incomplete, and game 30 is not in the
            // installed list.
            candidates.push_back(static_cast<std::uint32_t>(30 * i));
        }
    }

    std::filesystem::path data = test_support::make_temp_dir("poll-report-db");
    std::shared_ptr<db::Db> db = db::open(data).value();
    std::vector<steam_local::InstalledSteamGame> games = installed_games(1000);
    std::vector<std::uint32_t> candidates;
};

// Reads the owned games in every iteration. The gap to BM_PollReportFilterOnly is therefore the
// cost of that read.
void BM_PollReportBody(benchmark::State& state) {
    const ReportFixture fixture;
    for (auto _ : state) {
        const auto owned = polls::owned_app_ids(*fixture.db);
        const auto installed = polls::fully_installed_ids(fixture.games);
        benchmark::DoNotOptimize(polls::report_body(fixture.candidates, owned, installed));
    }
}
BENCHMARK(BM_PollReportBody)->Unit(benchmark::kMillisecond);

void BM_PollReportFilterOnly(benchmark::State& state) {
    const ReportFixture fixture;
    // Read once outside the loop, which leaves the installed filter and the building of the body
    // to be timed.
    const auto owned = polls::owned_app_ids(*fixture.db);
    for (auto _ : state) {
        const auto installed = polls::fully_installed_ids(fixture.games);
        benchmark::DoNotOptimize(polls::report_body(fixture.candidates, owned, installed));
    }
}
BENCHMARK(BM_PollReportFilterOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
