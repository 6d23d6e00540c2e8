// From installs to games: the filter, the product table against the agent's summary file, the folder join
// and the last-played rounding; and the summary file's all-or-nothing reading.
#include "battlenet/games.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "battlenet/products.h"
#include "support/product_db_writer.h"
#include "support/temp_home.h"

namespace {

using battlenet::AggregateEntry;
using battlenet::AggregateIndex;
using battlenet::ProductInstall;

// Has no slash at the end: covers from the product table are this text, a slash, a folder name and
// "/box-enUS.webp".
constexpr std::string_view kArt = "https://art.example/boxart";

// A complete install that passes the filter, so a test changes just the field it is about. The
// region and build are fixed because the first test checks that they are carried into the game.
ProductInstall install(std::string uid, std::string path = "/games/x") {
    ProductInstall i;
    i.uid = std::move(uid);
    i.install_path = std::move(path);
    i.installed = true;
    i.region = "eu";
    i.version = "1.2.3";
    i.build_config = "abcd";
    return i;
}

// The "wow" entry contradicts the product table on purpose, to show which source wins. "newgame"
// is known to the summary alone, and "nameless" is listed there without name or cover, so its uid
// has to serve as the name.
AggregateIndex aggregate() {
    return AggregateIndex{
        {"wow", AggregateEntry{"wow", "https://elsewhere/wow.png", "Not WoW"}},
        {"newgame", AggregateEntry{"newgame", "https://art.example/new.png", "New Game"}},
        {"nameless", AggregateEntry{"nameless", std::nullopt, std::nullopt}},
    };
}

TEST(BattlenetGames, NamesCoversAndMultiplayerComeFromTheTableElseTheSummaryElseTheUid) {
    struct Case {
        std::string uid;
        std::string name;
        std::optional<std::string> cover;
        bool multiplayer;
    };
    // The cover folder need not equal the uid: "wow_classic_era" takes its art from "wow_classic".
    // A product missing from the table counts as not multiplayer, whether or not the summary has
    // it.
    const Case cases[] = {
        {"wow", "World of Warcraft", "https://art.example/boxart/wow/box-enUS.webp", true},
        {"wow_classic_era", "World of Warcraft Classic Era",
         "https://art.example/boxart/wow_classic/box-enUS.webp", true},
        {"wlby", "Crash Bandicoot 4: It's About Time", "https://art.example/boxart/wlby/box-enUS.webp",
         false},
        {"newgame", "New Game", "https://art.example/new.png", false},
        {"nameless", "nameless", std::nullopt, false},
        {"unknown", "unknown", std::nullopt, false},
        // The skip list is exact: another case is just an unknown product.
        {"Battle.net", "Battle.net", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto game = battlenet::game_from_install(install(c.uid), aggregate(), kArt);
        ASSERT_TRUE(game) << c.uid;
        EXPECT_EQ(game->name, c.name) << c.uid;
        EXPECT_EQ(game->cover_url, c.cover) << c.uid;
        EXPECT_EQ(game->multiplayer, c.multiplayer) << c.uid;
        // The conversion leaves this false. It is decided later, by comparing the game's build
        // with the latest one for its region.
        EXPECT_FALSE(game->update_pending) << c.uid;
        EXPECT_EQ(game->region, "eu");
        EXPECT_EQ(game->build_config, "abcd");
    }
    // Pins the size of the table, so adding or dropping a product means changing this number as
    // well.
    EXPECT_EQ(battlenet::products().size(), 28U);
}

TEST(BattlenetGames, LauncherPartsUninstalledAndPathlessInstallsAreNoGames) {
    auto not_installed = install("wow");
    not_installed.installed = false;
    // Every entry has one reason to be dropped: three uids on the skip list, one install marked as
    // not installed and one with an empty path. The aggregate is empty, so the result rests on the
    // install alone.
    for (const auto& dropped :
         {install("agent"), install("battle.net"), install("bna"), not_installed, install("wow", "")}) {
        EXPECT_FALSE(battlenet::game_from_install(dropped, {}, kArt)) << dropped.uid;
    }
}

TEST(BattlenetGames, InstallFolderJoinAndLastPlayedRounding) {
    struct Case {
        std::string path;
        std::string subfolder;
        std::string install_dir;
    };
    // A trailing slash is not doubled, an empty subfolder adds no slash, and an absolute subfolder
    // replaces the path altogether. In the last case the backslashes are ordinary characters, so
    // the subfolder is joined with a slash.
    for (const auto& c :
         {Case{"/g/wow", "_retail_", "/g/wow/_retail_"}, Case{"/g/wow/", "_retail_", "/g/wow/_retail_"},
          Case{"/g/wow", "", "/g/wow"}, Case{"/g/wow", "/abs/sub", "/abs/sub"},
          Case{"C:\\Games\\WoW", "_retail_", "C:\\Games\\WoW/_retail_"}}) {
        auto i = install("wow", c.path);
        i.subfolder = c.subfolder;
        EXPECT_EQ(battlenet::game_from_install(i, {}, kArt)->install_dir, c.install_dir)
            << c.path << c.subfolder;
    }
    auto played = install("wow");
    // Milliseconds are divided down to whole seconds: 1999 gives 1, not 2.
    played.last_played_ms = 1999;
    EXPECT_EQ(battlenet::game_from_install(played, {}, kArt)->last_played, 1);
    // Zero stands for "not played" and becomes an empty value instead of the start of 1970.
    played.last_played_ms = 0;
    EXPECT_EQ(battlenet::game_from_install(played, {}, kArt)->last_played, std::nullopt);
}

TEST(BattlenetAggregate, AnyFaultAnywhereMeansNoEntries) {
    const auto ok =
        R"({"installed":[{"product_id":"a","name":"A","box_art_uri":"u"},{"product_id":"b","name":null}]})";
    // A null name is accepted and reads the same as a missing one. It is not a fault like the
    // number 7 in the list below.
    const auto parsed = battlenet::parse_aggregate(ok);
    ASSERT_EQ(parsed.size(), 2U);
    EXPECT_EQ(parsed.at("a").name, "A");
    EXPECT_EQ(parsed.at("b").name, std::nullopt);
    // Two entries with the same product_id are allowed and the later one wins. Repeating a key
    // inside one object, as in the bad list, is a fault.
    const auto later = battlenet::parse_aggregate(
        R"({"installed":[{"product_id":"a","name":"1"},{"product_id":"a","name":"2"}]})");
    EXPECT_EQ(later.at("a").name, "2");
    EXPECT_TRUE(battlenet::parse_aggregate(R"({"other":1})").empty());

    // Several of these hold a good entry "a" beside the fault, and it must be lost too. The faults
    // are a missing id, a repeated key at either level, wrong types, a top level that is not an
    // object, and a missing closing brace.
    for (const char* bad : {
             R"({"installed":[{"product_id":"a"},{"name":"no id"}]})",
             R"({"installed":[{"product_id":"a","product_id":"b"}]})",
             R"({"installed":[{"product_id":"a"}],"installed":[]})",
             R"({"installed":[{"product_id":5}]})",
             R"({"installed":[{"product_id":"a","name":7}]})",
             R"({"installed":{"product_id":"a"}})",
             R"({"installed":["a"]})",
             R"([{"product_id":"a"}])",
             R"({"installed":[{"product_id":"a"}])",
         }) {
        EXPECT_TRUE(battlenet::parse_aggregate(bad).empty()) << bad;
    }
}

TEST(BattlenetGames, TheScanReadsBothFilesInProductDbOrder) {
    namespace pb = test_support::product_db;
    const test_support::TempHome home;
    const auto agent = home.root() / "agent";
    // "zzz" comes before "wow" in the file and must stay there, so the result is not sorted by uid
    // or name. The launcher entry between them is dropped without disturbing the order.
    test_support::write_file(agent / "product.db", pb::install({.uid = "zzz", .install_path = "/g/z"}) +
                                                       pb::install({.uid = "battle.net"}) +
                                                       pb::install({.uid = "wow", .install_path = "/g/wow"}));
    test_support::write_file(agent / "aggregate.json",
                             R"({"installed":[{"product_id":"zzz","name":"Zed"}]})");
    const auto games = battlenet::installed_games({agent, std::string(kArt)});
    // Stops the test before the indexing below if the count is wrong.
    ASSERT_EQ(games.size(), 2U);
    EXPECT_EQ(games[0].name, "Zed");
    EXPECT_EQ(games[1].name, "World of Warcraft");
    // A folder that does not exist and no folder at all both give an empty list.
    EXPECT_TRUE(battlenet::installed_games({home.root() / "nothing", std::string(kArt)}).empty());
    EXPECT_TRUE(battlenet::installed_games({std::nullopt, std::string(kArt)}).empty());
}

TEST(BattlenetGames, TheReplyListsTheMembersInOrderWithoutRegionOrBuild) {
    // An unknown uid with no summary entry yields null for the cover and, with no play time set,
    // for last_played, so both nulls can be checked in one reply.
    auto game = *battlenet::game_from_install(install("unknown"), {}, kArt);
    // Set by hand because the conversion leaves it false; this shows that the flag reaches the
    // JSON.
    game.update_pending = true;
    const auto reply = battlenet::to_json({game});
    // The game still holds region "eu" and build "abcd" here, and neither may appear. The text
    // comparison also fixes the order of the members.
    EXPECT_EQ(
        reply.dump(),
        R"([{"uid":"unknown","name":"unknown","version":"1.2.3","install_dir":"/games/x","last_played":null,)"
        R"("cover_url":null,"multiplayer":false,"update_pending":true}])");
}

}  // namespace
