// Play sync: the fingerprint against known answers, the pass over its states against the product service
// fake, and the machine list.
#include <gtest/gtest.h>

#include "db/identity.h"
#include "play_sync/fingerprint.h"
#include "play_sync/sync.h"
#include "runtime/http/version.h"
#include "runtime/text/hex.h"
#include "settings/store.h"
#include "support/accounts_world.h"
#include "support/run_awaitable.h"

namespace {

using accounts_test::kKeyAccount;
using accounts_test::World;
using play_sync::SyncOutcome;
using steam_local::InstalledSteamGame;

// Known answers from an independent SipHash-1-3 (CPython's bytes hash with PYTHONHASHSEED=0).
TEST(Fingerprint, KnownAnswers) {
    // SipHash reads its input in 8-byte words and folds the rest, with the length, into a last
    // one. Three bytes are all remainder, eight are exactly one word with nothing left over, and
    // the 64 below are eight words, so both sides of the word boundary are held.
    EXPECT_EQ(runtime::hex::encode_u64(play_sync::siphash13_zero_key("abc")), "c03bc3a0042630f2");
    EXPECT_EQ(runtime::hex::encode_u64(play_sync::siphash13_zero_key("abcdefgh")), "3f7b849c0b8e35ea");
    std::string block;
    for (int i = 0; i < 64; ++i) {
        block.push_back(static_cast<char>(i));
    }
    EXPECT_EQ(runtime::hex::encode_u64(play_sync::siphash13_zero_key(block)), "75e05fd5bbc870c6");

    // The report is taken by value so that each case can be a braced list: machine name, platform,
    // app version, then the games as pairs of app id and last-played time.
    const auto print = [](morvaine_api::MachineReport r) {
        return runtime::hex::encode_u64(play_sync::fingerprint(r));
    };
    // This report and the next differ by one second in one game's last-played time, which must be
    // enough to change the fingerprint.
    EXPECT_EQ(print({"Desk", "linux", "0.6.0", {{10, 1700000000}, {620, 1690000000}}}), "60c30122004eb73f");
    EXPECT_EQ(print({"Desk", "linux", "0.6.0", {{10, 1700000000}, {620, 1690000001}}}), "8a1c5cb9bc60efa0");
    EXPECT_EQ(print({"Desk", "linux", "0.6.0", {}}), "66cc923c41efcb6b");
    // A two-byte UTF-8 letter, the largest 32-bit app id and a negative time pin how text bytes,
    // unsigned ids and signed times enter the hash.
    EXPECT_EQ(print({"B\xC3\xBCro", "linux", "0.6.0", {{4294967295u, -1}}}), "32288214aff3274e");
}

// The report drops games with no last-played time and sorts the rest by app id with a stable sort:
// 620, 99, 10, 620 becomes 10, 620, 620, the two copies in their input order.
TEST(Fingerprint, ReportKeepsPlayedGamesInAppIdOrder) {
    std::vector<InstalledSteamGame> games(4);
    games[0].app_id = 620;
    games[0].last_played = 1690000000;
    games[1].app_id = 99;  // never played
    games[2].app_id = 10;
    games[2].last_played = 1700000000;
    games[3].app_id = 620;  // a second library's copy keeps its place after the first
    games[3].last_played = 5;
    const auto report = play_sync::build_report("Desk", games);
    EXPECT_EQ(report.games,
              (std::vector<morvaine_api::MachineGame>{{10, 1700000000}, {620, 1690000000}, {620, 5}}));
    EXPECT_EQ(report.platform, "linux");
    EXPECT_EQ(report.app_version, runtime::kVersion);
}

TEST(Fingerprint, FreshnessUsesCheckedSubtraction) {
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    EXPECT_TRUE(play_sync::is_recent(1000, 1000));
    // The window is one day, its end excluded: an age of 86399 seconds is recent, 86400 is not.
    EXPECT_TRUE(play_sync::is_recent(86399, 0));
    EXPECT_FALSE(play_sync::is_recent(86400, 0));
    // 0 minus the maximum still fits in 64 bits and gives a negative age, which is under a day.
    EXPECT_TRUE(play_sync::is_recent(0, kMax));   // in the future: recent
    // 1 minus the minimum would be 2^63 + 1, past the largest signed value, so there is no age to
    // compare.
    EXPECT_FALSE(play_sync::is_recent(1, kMin));  // overflows: stale
}

class PlaySync : public ::testing::Test {
  protected:
    void SetUp() override {
        w_.keys.put(kKeyAccount, "KEY");
        ASSERT_TRUE(settings::set(*w_.db, "machine_name", "Desk", 1));
        // The list is out of order and holds one game never played, so a pass has to drop 99 and
        // sort the others to reach the report of KnownAnswers.
        games_.resize(3);
        games_[0].app_id = 620;
        games_[0].last_played = 1690000000;
        games_[1].app_id = 99;
        games_[2].app_id = 10;
        games_[2].last_played = 1700000000;
    }

    // Runs one pass to its end and flattens the result to text: the state's name, or "error:" and
    // the code. The lambda reads games_ when it is called, so a test may change the list between
    // passes.
    std::string pass() {
        const play_sync::SyncDeps deps{*w_.db, *w_.cache, client_, [this] { return games_; }, w_.runtime};
        const auto outcome = test_support::run_awaitable(play_sync::run(deps));
        return outcome ? std::string(play_sync::to_string(*outcome))
                       : "error:" + std::string(play_sync::error_code(outcome.error()));
    }
    // "<absent>" tells a setting never written from the empty text that a withdrawal leaves
    // behind.
    std::string last() { return settings::get(*w_.db, "play_sync_last").value().value_or("<absent>"); }
    void set_last(const std::string& text) { ASSERT_TRUE(settings::set(*w_.db, "play_sync_last", text, 1)); }
    // A test that never calls this still uploads, so a missing setting counts as turned on.
    void enable(bool on) { ASSERT_TRUE(settings::set(*w_.db, "play_sync_enabled", on ? "1" : "0", 1)); }
    std::size_t sent() { return w_.product.requests().size(); }

    World w_;
    // client_ is built from w_'s members, so it must stay declared after w_.
    morvaine_api::Client client_{w_.http, w_.endpoints};
    std::vector<InstalledSteamGame> games_;
};

TEST_F(PlaySync, UploadsOnceADayWhileUnchangedAndAtOnceWhenChanged) {
    EXPECT_EQ(pass(), "synced");
    // The fingerprint is the literal of KnownAnswers for the same name and games; a change to the
    // hash has to be made in both places.
    EXPECT_EQ(last(), R"({"fingerprint":"60c30122004eb73f","synced_at":1700000000})");
    const auto put = w_.product.requests("PUT", "/lumenhaven/machine");
    ASSERT_EQ(put.size(), 1u);
    EXPECT_EQ(
        put[0].body,
        R"({"machine_name":"Desk","platform":"linux","app_version":")" + std::string(runtime::kVersion) +
            R"(","games":[{"app_id":10,"last_played":1700000000},{"app_id":620,"last_played":1690000000}]})");
    EXPECT_EQ(put[0].header("x-client-id"), db::client_identity(*w_.db)->client_id);
    EXPECT_EQ(put[0].header("authorization"), "Bearer KEY");

    // One second short of a day with the same fingerprint sends nothing; the next second uploads
    // again.
    w_.clock.set_unix(1700000000 + 86399);
    EXPECT_EQ(pass(), "unchanged");
    EXPECT_EQ(sent(), 1u);
    w_.clock.set_unix(1700000000 + 86400);
    EXPECT_EQ(pass(), "synced");
    EXPECT_EQ(sent(), 2u);

    // The last sync was at this very clock time, so only the changed fingerprint can cause the
    // upload.
    games_[0].last_played = 1690000001;
    EXPECT_EQ(pass(), "synced");
    EXPECT_EQ(last(), R"({"fingerprint":"8a1c5cb9bc60efa0","synced_at":1700086400})");
    ASSERT_TRUE(settings::set(*w_.db, "machine_name", "Laptop", 1));
    EXPECT_EQ(pass(), "synced");
    EXPECT_EQ(sent(), 4u);
}

TEST_F(PlaySync, LastSyncThatDoesNotParseOrOverflowsCountsAsNone) {
    // The fingerprints given here match the current report, so only the missing time, or the
    // overflow of now minus the 64-bit minimum, makes the pass upload.
    for (const std::string stored :
         {"not json", R"({"fingerprint":"60c30122004eb73f"})",
          R"({"fingerprint":"60c30122004eb73f","synced_at":-9223372036854775808})"}) {
        set_last(stored);
        const auto before = sent();
        EXPECT_EQ(pass(), "synced") << stored;
        EXPECT_EQ(sent(), before + 1) << stored;
        EXPECT_EQ(last(), R"({"fingerprint":"60c30122004eb73f","synced_at":1700000000})");
    }
}

TEST_F(PlaySync, TurnedOffWithdrawsOnceThenStaysDisabled) {
    enable(false);
    EXPECT_EQ(pass(), "disabled");
    EXPECT_EQ(sent(), 0u);
    // Text that does not parse still means something may have been uploaded, so it is enough to
    // cause the withdrawal.
    set_last("garbage, but a last sync all the same");
    EXPECT_EQ(pass(), "deleted");
    const auto id = db::client_identity(*w_.db)->client_id;
    EXPECT_EQ(w_.product.requests("DELETE", "/lumenhaven/machines/" + id).size(), 1u);
    // Emptying the setting is what keeps the next pass from sending a second DELETE.
    EXPECT_EQ(last(), "");
    EXPECT_EQ(pass(), "disabled");
    EXPECT_EQ(sent(), 1u);
}

TEST_F(PlaySync, WithoutAKeyEveryPassIsSignedOutAndTouchesNothing) {
    w_.cache->set(std::nullopt);
    set_last(R"({"fingerprint":"x","synced_at":1})");
    EXPECT_EQ(pass(), "signed_out");
    // The key is checked before the switch: turned off without a key, the pass withdraws nothing
    // and keeps the last sync.
    enable(false);
    EXPECT_EQ(pass(), "signed_out");
    EXPECT_EQ(sent(), 0u);
    EXPECT_EQ(last(), R"({"fingerprint":"x","synced_at":1})");
}

TEST_F(PlaySync, ServiceFailuresLeaveTheLastSyncForTheNextPass) {
    for (const auto& [status, code] : std::vector<std::pair<unsigned, std::string>>{
             {401, "unauthorized"}, {404, "not_found"}, {500, "morvaine_error"}}) {
        w_.product.reply("PUT", "/lumenhaven/machine", status);
        EXPECT_EQ(pass(), "error:" + code);
        // Nothing is stored on a failure, so the next pass finds no last sync and tries again.
        EXPECT_EQ(last(), "<absent>");
    }
    w_.keys.fail_reads(true);
    World fresh;  // a cache that is not loaded yet meets the failing store
    fresh.keys.fail_reads(true);
    // The source of games is left empty because the pass ends at the key read.
    const play_sync::SyncDeps deps{*fresh.db, *fresh.cache, client_, {}, fresh.runtime};
    const auto outcome = test_support::run_awaitable(play_sync::run(deps));
    ASSERT_FALSE(outcome);
    EXPECT_EQ(play_sync::error_code(outcome.error()), "key_store_error");
}

TEST_F(PlaySync, CommandsRecordFailuresAndListMachines) {
    EXPECT_EQ(w_.call("play_sync_run").json, R"("synced")");
    const auto list = nlohmann::ordered_json::parse(w_.call("machines_list").json);
    const auto id = db::client_identity(*w_.db)->client_id;
    EXPECT_EQ(list["this_client_id"], id);
    ASSERT_EQ(list["machines"].size(), 1u);
    EXPECT_EQ(list["machines"][0]["client_id"], id);
    EXPECT_EQ(list["machines"][0]["machine_name"], "Desk");

    // A 200 reply whose machine has only a client_id is refused as a whole and told as a network
    // error.
    w_.product.reply("GET", "/lumenhaven/machines", 200, R"({"machines":[{"client_id":"a"}]})");
    EXPECT_EQ(w_.call("machines_list").json, R"("network_error")");
    w_.cache->set(std::nullopt);
    EXPECT_EQ(w_.call("machines_list").json, R"("no_api_key")");
    // Each failed command leaves one line; the two that succeeded leave none.
    EXPECT_EQ(w_.log.lines(), (std::vector<std::pair<std::string, std::string>>{
                                  {"network_error", "play_sync"}, {"no_api_key", "play_sync"}}));
}

}  // namespace
