// Download estimates and the friends-playing report in the real program, against loopback fakes of Steam,
// the product service and the speed-test service, with the Steam key in a real keyring: the page's own
// submission of installation sizes once the user agrees to share them, then a crowd estimate, a speed test,
// and the report of what the user's friends play, all through the page's bridge.
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "program_fixture.h"
#include "support/fake_http_server.h"
#include "support/fake_openid.h"
#include "support/fake_product.h"
#include "support/fake_steam.h"
#include "support/temp_home.h"

namespace {

using namespace std::chrono_literals;
using e2e::kCallLimit;
using e2e::kStartLimit;
using nlohmann::json;
using test_support::FakeResponse;
using test_support::FakeSteam;

using e2e::kSteamId;
// The ids stay text because the report is compared with them as JSON strings, and the same
// constants key the fake's player, friend and library tables.
constexpr const char* kAlyx = "76561198000000101";
constexpr const char* kBarney = "76561198000000102";
constexpr const char* kEli = "76561198000000103";  // keeps his library hidden
constexpr const char* kKey = "E2EKEY";

constexpr std::uint64_t kSharedSize = 2'000'000'000;  // installed and large enough to be shared
constexpr std::uint64_t kTinySize = 1'048'575;        // one byte short of the smallest size shared
// The middle of the three sizes SetUp gives the product fake for app 730: 20, 25 and 30 GB.
constexpr std::uint64_t kCrowdMedian = 25'000'000'000;
// The store text below says 13 GB, and the report is expected to read that as decimal gigabytes,
// 13 x 10^9 bytes.
constexpr std::uint64_t kStoredRequirement = 13'000'000'000;

// The two-week minutes come before the total, so {440, "Team Fortress 2", 30, 300} is 30 recent
// minutes out of 300. Both are the same type, so a swapped pair would still compile.
struct Played {
    std::uint32_t app_id;
    std::string name;
    std::uint32_t minutes_2weeks;
    std::uint32_t minutes;
};

FakeResponse library(const std::vector<Played>& games) {
    // Starting from an array keeps an empty library as [] where a default json value would be
    // written as null.
    json list = json::array();
    for (const auto& g : games) {
        list.push_back({{"appid", g.app_id},
                        {"name", g.name},
                        {"playtime_forever", g.minutes},
                        {"playtime_2weeks", g.minutes_2weeks},
                        {"img_icon_url", ""}});
    }
    return FakeResponse{.status = 200,
                        .body = json{{"response", {{"game_count", games.size()}, {"games", list}}}}.dump()};
}

std::string store_item(std::uint32_t app_id, const std::string& name, const std::string& categories,
                       const std::string& purchase = "") {
    // The categories and the purchase option are pasted in as JSON text, and the name is not
    // escaped, so it must hold no quote or backslash. An empty purchase leaves the member out
    // altogether, which is how 440 and 220 come to have no price.
    return R"({"appid":)" + std::to_string(app_id) + R"(,"name":")" + name +
           R"(","categories":{"supported_player_categoryids":)" + categories + "}" +
           (purchase.empty() ? "" : R"(,"best_purchase_option":)" + purchase) + "}";
}

// The name serves as the install folder too and is written raw between quotes, so it must not
// contain one. The size given here is the one the program is expected to submit for that app.
std::string manifest(std::uint32_t app_id, const std::string& name, std::uint64_t size) {
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + std::to_string(app_id) + "\"\n\t\"name\"\t\t\"" + name +
           "\"\n\t\"installdir\"\t\t\"" + name + "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"SizeOnDisk\"\t\t\"" +
           std::to_string(size) + "\"\n\t\"buildid\"\t\t\"1\"\n}\n";
}

json playing_friend(const std::string& steam_id, const std::string& name, std::uint32_t minutes_2weeks,
                    std::uint32_t minutes, bool playing_now) {
    // last_played is null because the library replies above carry no time of last play. The
    // picture's address follows from the id, so the comparison holds only while the fake's players
    // use the same pattern.
    return {{"steam_id", steam_id},
            {"persona_name", name},
            {"avatar_url", "https://avatars.example/" + steam_id + ".jpg"},
            {"last_played", nullptr},
            {"minutes_2weeks", minutes_2weeks},
            {"playtime_minutes", minutes},
            {"playing_now", playing_now}};
}

// What a report's game says, with its price reduced to the members that do not carry a fetch time.
json game_view(const json& game) {
    // Works on a copy, so the report itself stays whole for the later comparison with its repeat.
    // A null price passes through untouched, as expected for Team Fortress 2.
    json view = game;
    if (game.contains("price") && game["price"].is_object()) {
        const auto& price = game["price"];
        // A member missing from the price becomes null here instead of throwing, so it shows up as
        // a mismatch in the comparison.
        view["price"] = {{"price_cents", price.value("price_cents", json())},
                         {"price_currency", price.value("price_currency", json())},
                         {"discount_percent", price.value("discount_percent", json())}};
    }
    return view;
}

// Fills the fakes with one small world of a user, three friends and five games, then points the
// program's endpoints at them. The numbers depend on each other: the test's expected report is
// derived from the libraries, categories, prices and sizes set here.
class EstimatesRun : public e2e::KeyringProgramTest {
  protected:
    void SetUp() override {
        KeyringProgramTest::SetUp();
        // A skip in the base SetUp returns only from the base, so this must be checked here before
        // the rest is built.
        if (IsSkipped()) {
            return;
        }
        // Alyx's entry alone names a running game, 440, which is why playing_now is expected to be
        // true for her there and false under Counter-Strike.
        steam_.players({FakeSteam::player_json(kSteamId, "Gordon"),
                        FakeSteam::player_json(kAlyx, "Alyx", "440", "Team Fortress 2"),
                        FakeSteam::player_json(kBarney, "barney"), FakeSteam::player_json(kEli, "Eli")});
        // Barney is listed before Alyx, while the report is expected to put Alyx first under
        // Counter-Strike, so copying the list's order would fail the test.
        steam_.friend_lists(
            {{kSteamId, {.status = 200, .body = FakeSteam::friend_list_body({kBarney, kAlyx, kEli})}}});
        // Eli is unlisted: his library answers as a hidden one.
        steam_.libraries({
            {kSteamId, library({{440, "Team Fortress 2", 0, 600}, {220, "Half-Life 2", 0, 90}})},
            {kAlyx, library({{440, "Team Fortress 2", 30, 300}, {730, "Counter-Strike 2", 50, 900}})},
            {kBarney, library({{730, "Counter-Strike 2", 20, 40},
                               {550, "Left 4 Dead 2", 15, 15},
                               {570, "Solo Story", 90, 90}})},
        });
        // Solo Story has Barney's highest recent time, 90 minutes, more than any other game's sum,
        // so it would lead the report if its category did not keep it out. Left 4 Dead 2 gives no
        // discount, which the report must turn into 0.
        steam_.store_catalogue({
            {440, store_item(440, "Team Fortress 2", "[1,49]")},
            {220, store_item(220, "Half-Life 2", "[2]")},
            {730, store_item(730, "Counter-Strike 2", "[1,36]",
                             R"({"final_price_in_cents":1499,"discount_pct":25})")},
            {550, store_item(550, "Left 4 Dead 2", "[1,9]", R"({"final_price_in_cents":999})")},
            {570, store_item(570, "Solo Story", "[2]", R"({"final_price_in_cents":499})")},
        });
        // The store's requirements stand in where the crowd knows no size.
        steam_.server().route("GET", "/api/appdetails", [](const test_support::RecordedRequest&) {
            // The reply is the same whichever app is asked for and holds only 550, the one
            // reported game that needs a price and size but has no crowd sizes.
            return FakeResponse{.status = 200,
                                .body =
                                    R"({"550":{"success":true,"data":{"linux_requirements":)"
                                    R"({"minimum":"<strong>Storage:</strong> 13 GB available space"}}}})"};
        });
        // Three sizes are enough for an estimate, whereas the single one that 440 gets later is
        // not.
        product_.set_installation_sizes(730, {20'000'000'000, kCrowdMedian, 30'000'000'000});
        test_support::serve_downloads(speed_);

        // The user's Steam client folder: one game worth sharing and one too small to be.
        const auto steam_dir = home_.home() / ".steam/steam";
        // The library's path is the Steam folder itself, so the manifests written next to this
        // file belong to it. Both apps are listed, which leaves size as the difference between the
        // one that is sent and the one that is not.
        test_support::write_file(
            steam_dir / "steamapps/libraryfolders.vdf",
            "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam_dir.string() +
                "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"440\"\t\t\"1\"\n\t\t\t\"220\"\t\t\"1\"\n"
                "\t\t}\n\t}\n}\n");
        test_support::write_file(steam_dir / "steamapps/appmanifest_440.acf",
                                 manifest(440, "Team Fortress 2", kSharedSize));
        test_support::write_file(steam_dir / "steamapps/appmanifest_220.acf",
                                 manifest(220, "Half-Life 2", kTinySize));

        // The Steam endpoints share one server, which is why the requirements route was added to
        // it above. All of this is set before the test starts the program.
        e2e::point_at(home_, e2e::kSteamEndpoints, steam_.server().url());
        e2e::point_at(home_, runtime::Endpoint::steam_openid, openid_.base());
        e2e::point_at(home_, runtime::Endpoint::product_api, product_.base_url());
        e2e::point_at(home_, runtime::Endpoint::speed_test, speed_.url());
    }

    // Counts the submissions the product fake has recorded so far; the test polls it, so it asks
    // the fake afresh on each call.
    [[nodiscard]] std::size_t submissions() const {
        return product_.requests("POST", "/lumenhaven/installation").size();
    }

    // True once the page shows a button whose text is `label`.
    bool button_shown(e2e::CdpClient& cdp, const std::string& label) {
        // While a reload is under way the bridge may be absent, and the check is then false rather
        // than an error. The label is dumped as JSON to become a quoted script string, and it must
        // equal the button's whole text. String() turns the result into text for the comparison.
        return js(cdp,
                  "String(typeof window.__LUMENHAVEN_IPC__ === 'object' && "
                  "[...document.querySelectorAll('button')].some(b => b.textContent === " +
                      json(label).dump() + "))") == "true";
    }

    // The fakes belong to the fixture and the program to the test body, so the program is gone
    // before the servers it talks to are destroyed.
    FakeSteam steam_;
    test_support::FakeOpenId openid_;
    test_support::FakeProduct product_;
    test_support::FakeHttpServer speed_;
};

// One program runs through every step, and the order matters: the sharing question needs a
// signed-in user, the needs_speed_test answer must be read before the speed test runs, and the
// report's download times use that test's result.
TEST_F(EstimatesRun, ThePageSharesSizesOnceAndEstimatesAndTheFriendsReportAnswer) {
    auto program = start({"--background"}, "estimates.log");
    ASSERT_TRUE(program->started());
    e2e::CdpClient cdp;
    ASSERT_TRUE(attach(cdp, *program)) << program->log();

    // A new user's store shares nothing until asked.
    const auto fresh = resolved(cdp, "installation_sizes_status");
    // The fallback is the opposite of the expected value, so a missing member fails the check; the
    // later status check does the same.
    EXPECT_EQ(fresh.value("opt_out", false), true) << fresh.dump();
    EXPECT_TRUE(fresh["last_submission_at"].is_null()) << fresh.dump();

    ASSERT_TRUE(sign_in_with_key(cdp, kKey));
    // The page learns of the key and the user on a new load, and asks the sharing question.
    ASSERT_TRUE(cdp.call("Page.reload", json::object(), kCallLimit).ok);
    ASSERT_TRUE(e2e::eventually([&] { return button_shown(cdp, "Share install sizes"); }, kStartLimit))
        << program->log();
    // Showing the question must not send anything by itself.
    EXPECT_EQ(submissions(), 0U);

    // Taken before the click, so the measured gap also covers the click and the loading of the
    // library.
    const auto agreed = std::chrono::steady_clock::now();
    // click() returns nothing, so the comma expression supplies a value to compare. If the button
    // were gone, the script would throw and 'clicked' would not come back.
    ASSERT_EQ(js(cdp,
                 "[...document.querySelectorAll('button')]"
                 ".find(b => b.textContent === 'Share install sizes').click(), 'clicked'"),
              "clicked");
    // The library loads with the frame, and the sizes go out 5 s after its result, not before.
    std::chrono::steady_clock::time_point arrived{};
    ASSERT_TRUE(e2e::eventually(
        [&] {
            if (submissions() == 0) {
                return false;
            }
            // The time is noted at the first poll that sees a submission; returning true then ends
            // the polling, so it is set once.
            arrived = std::chrono::steady_clock::now();
            return true;
        },
        kStartLimit))
        << program->log();
    EXPECT_GE(arrived - agreed, 5s);
    EXPECT_FALSE(steam_.requests(FakeSteam::kOwnedGames).empty()) << "the frame loaded no library";

    const auto status = resolved(cdp, "installation_sizes_status");
    EXPECT_EQ(status.value("opt_out", true), false) << status.dump();
    EXPECT_TRUE(status["last_submission_at"].is_number_integer()) << status.dump();
    const auto sent = product_.requests("POST", "/lumenhaven/installation");
    // Guards the sent[0] reads below and shows that the smaller game, one byte under the limit,
    // was not sent.
    ASSERT_EQ(sent.size(), 1U);
    // Compared as text, so member order and spacing count as well as the values.
    EXPECT_EQ(sent[0].body, R"({"app_id":440,"size_bytes":2000000000,"platform":"linux"})");
    EXPECT_EQ(sent[0].header("authorization"), std::optional<std::string>("Bearer E2EKEY"));
    EXPECT_EQ(sent[0].header("x-client-id"), std::optional<std::string>(status.value("client_id", "")));
    EXPECT_EQ(sent[0].header("content-type"), std::optional<std::string>("application/json"));
    EXPECT_EQ(product_.installation_sizes(440), std::vector<std::uint64_t>{kSharedSize});

    // Before any speed test the crowd's size has no time; the one size just shared is too few to trust.
    EXPECT_EQ(resolved(cdp, "download_estimate_get", {{"appId", 730}}),
              json::parse(R"({"status":"needs_speed_test","app_id":730,"size_bytes":25000000000,)"
                          R"("sample_count":3})"));
    // No speed test has run yet, so mbps is null here too.
    EXPECT_EQ(resolved(cdp, "download_estimate_get", {{"appId", 440}}),
              json::parse(R"({"status":"size_unknown","app_id":440,"mbps":null})"));
    const auto lookups = product_.requests("GET", "/lumenhaven/installation/730");
    ASSERT_FALSE(lookups.empty());
    EXPECT_EQ(lookups.back().header("authorization"), std::optional<std::string>("Bearer E2EKEY"));
    // A lookup carries the key but not the client id, unlike the submission above.
    EXPECT_EQ(lookups.back().header("x-client-id"), std::nullopt);

    const auto speed = resolved(cdp, "speed_test_run");
    ASSERT_TRUE(speed.is_object() && speed["mbps"].is_number()) << speed.dump();
    const double mbps = speed["mbps"].get<double>();
    EXPECT_GT(mbps, 0.0);
    // Each sample is a download of 10,000,000 bytes, so three samples would make 30,000,000. The
    // number of samples is left open.
    EXPECT_EQ(speed.value("bytes_received", 0U), speed["samples"].size() * 10'000'000U) << speed.dump();
    EXPECT_EQ(resolved(cdp, "speed_test_latest")["mbps"], speed["mbps"]);
    // Megabits become bytes per second, of which 85% is counted as usable. At 100 Mbps that is
    // 10,625,000 bytes a second, so 25 GB takes 2352.9 s, rounded to 2353, and 13 GB takes 1224 s.
    const auto seconds_for = [mbps](std::uint64_t bytes) {
        return static_cast<std::uint64_t>(
            std::round(static_cast<double>(bytes) / (mbps * 1e6 * 0.125 * 0.85)));
    };
    const auto ready = resolved(cdp, "download_estimate_get", {{"appId", 730}});
    EXPECT_EQ(ready.value("status", ""), "ready") << ready.dump();
    EXPECT_EQ(ready["size_bytes"], kCrowdMedian);
    EXPECT_EQ(ready["mbps"], speed["mbps"]);
    EXPECT_EQ(ready["estimate_seconds"], seconds_for(kCrowdMedian)) << ready.dump();

    // The report: Eli hides his library, Barney's single-player game is left out, Counter-Strike has two
    // friends in it and comes first; Alyx is in Team Fortress 2 now, which the user owns and has installed.
    const std::size_t reads_before = steam_.count(FakeSteam::kOwnedGames);
    const auto report = resolved(cdp, "friends_playing_get", {{"scope", "friends"}, {"force", true}});
    ASSERT_TRUE(report.is_object()) << report.dump();
    // Eli counts as a friend and as hidden, but not as failed: a closed library is an answer, not
    // an error.
    EXPECT_EQ(report["friend_count"], 3);
    EXPECT_EQ(report["hidden_friends"], json::parse(R"({"count":1,"names":["Eli"]})"));
    EXPECT_EQ(report["failed_friends"], 0);
    // Stops here on a different count, because the loop below indexes the report by the expected
    // games.
    ASSERT_EQ(report["games"].size(), 3U) << report.dump();
    // Games are ordered by recent minutes summed over friends: 50 + 20 = 70, then 30, then 15. The
    // 1499 cents are already the final price, so the 25% is not taken off again. The size of 730
    // comes from the crowd and that of 550 from the store's requirements.
    const json expected = {
        {{"app_id", 730},
         {"name", "Counter-Strike 2"},
         {"friends", json::array({playing_friend(kAlyx, "Alyx", 50, 900, false),
                                  playing_friend(kBarney, "barney", 20, 40, false)})},
         {"minutes_2weeks", 70},
         {"owned", false},
         {"installed", false},
         {"update_pending", false},
         {"price", {{"price_cents", 1499}, {"price_currency", "USD"}, {"discount_percent", 25}}},
         {"download",
          {{"status", "ready"},
           {"size_bytes", kCrowdMedian},
           {"size_source", "crowd"},
           {"estimate_seconds", seconds_for(kCrowdMedian)}}},
         {"cover_url", nullptr},
         {"header_url", nullptr}},
        {{"app_id", 440},
         {"name", "Team Fortress 2"},
         {"friends", json::array({playing_friend(kAlyx, "Alyx", 30, 300, true)})},
         {"minutes_2weeks", 30},
         {"owned", true},
         {"installed", true},
         {"update_pending", false},
         {"price", nullptr},
         {"download", nullptr},
         {"cover_url", nullptr},
         {"header_url", nullptr}},
        {{"app_id", 550},
         {"name", "Left 4 Dead 2"},
         {"friends", json::array({playing_friend(kBarney, "barney", 15, 15, false)})},
         {"minutes_2weeks", 15},
         {"owned", false},
         {"installed", false},
         {"update_pending", false},
         {"price", {{"price_cents", 999}, {"price_currency", "USD"}, {"discount_percent", 0}}},
         {"download",
          {{"status", "ready"},
           {"size_bytes", kStoredRequirement},
           {"size_source", "requirement"},
           {"estimate_seconds", seconds_for(kStoredRequirement)}}},
         {"cover_url", nullptr},
         {"header_url", nullptr}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(game_view(report["games"][i]), expected[i])
            << "game " << i << ": " << report["games"][i].dump();
    }
    EXPECT_GT(steam_.count(FakeSteam::kOwnedGames), reads_before) << "a forced report read no library";

    // Within the hour the same report comes back without reading a library again.
    const std::size_t reads_after = steam_.count(FakeSteam::kOwnedGames);
    const auto again = resolved(cdp, "friends_playing_get", {{"scope", "friends"}, {"force", false}});
    // Compared whole, fetch times included, since a stored report must come back unchanged.
    EXPECT_EQ(again, report);
    EXPECT_EQ(steam_.count(FakeSteam::kOwnedGames), reads_after);

    // Nothing more has reached the service since the one submission.
    EXPECT_EQ(submissions(), 1U);
    program->signal(SIGTERM);
    // A timeout gives no value and a failed exit a nonzero one; neither equals 0, so both fail
    // here.
    EXPECT_EQ(program->wait(kStartLimit), std::optional<int>(0)) << program->log();
}

}  // namespace
