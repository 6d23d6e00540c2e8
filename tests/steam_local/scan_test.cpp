/*
 * Pins the scan that turns a Steam folder into a sorted list of installed games, and the steps it
 * rests on. The Steam folder is found among candidates under HOME, its library list names the
 * libraries, and their manifests give the records, which are then sorted by lowered name. Failures
 * surface differently: installed_games_in() answers with an empty list, while steam_dir(),
 * library_paths_in() and find_app_library() return an error. The SteamScan tests change a tree
 * built afresh for each test; the others set up their own home or work on plain text.
 */
#include <chrono>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/text/json.h"
#include "runtime/text/unicode_case.h"
#include "steam_local/installed.h"
#include "steam_local/library_folders.h"
#include "steam_local/steam_dir.h"
#include "support/fifo.h"
#include "support/steam_tree.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using steam_local::InstalledSteamGame;

class SteamScan : public ::testing::Test {
  protected:
    // Built anew under a temporary root for each test, so a test may break or delete files without
    // affecting the next one.
    void SetUp() override { tree_ = test_support::make_steam_tree(home_.root()); }
    test_support::TempHome home_;
    test_support::SteamTree tree_;
};

TEST_F(SteamScan, FixtureTreeGivesSortedRecords) {
    const auto games = steam_local::installed_games_in(tree_.steam_dir);
    std::vector<std::uint32_t> ids;
    for (const auto& g : games) {
        ids.push_back(g.app_id);
    }
    // "" first; "alpha" (library 0) before "Alpha" (library 1) by scan order; "éa" before "Éb" once lowered;
    // 20 (no installdir), 30 (broken) and every decoy name are missing.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{10, 200, 100, 300, 570, 730, 440, 60, 401, 400}));

    // Returns a copy. An unknown id reports a failure and yields an empty record, so the
    // comparisons that follow fail too instead of reading a missing element.
    const auto by_id = [&](std::uint32_t id) {
        for (const auto& g : games) {
            if (g.app_id == id) {
                return g;
            }
        }
        ADD_FAILURE() << "no game " << id;
        return InstalledSteamGame{};
    };
    // The fields are filled by position, in the order the JSON output lists them. The two trailing
    // zeros are values that were present; delta below has the same fields absent, and the
    // comparison tells the two apart.
    InstalledSteamGame gamma{440,  "Gamma",     12345678901ULL, 4,    1700000000,
                             true, 12345678ULL, 1700000001,     0ULL, 0ULL};
    EXPECT_EQ(by_id(440), gamma);
    InstalledSteamGame delta{570,    "Delta",      std::nullopt, 6,           1690000000, true,
                             222ULL, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(by_id(570), delta);  // LastPlayed 0 reads as never played
    // 1026 is 1024 + 2, without the bit of value 4 that marks a full install.
    EXPECT_FALSE(by_id(730).fully_installed);
    EXPECT_EQ(by_id(730).state_flags, 1026U);
    EXPECT_EQ(by_id(730).last_played, 1600000000);  // CRLF file, space-indented line
    EXPECT_EQ(by_id(10).name, "");
    // The "+60" file was read, but LastPlayed comes from appmanifest_60.acf, which is absent.
    EXPECT_EQ(by_id(60).name, "Plus Sign");
    EXPECT_EQ(by_id(60).last_played, std::nullopt);
}

// The last-played time is looked up by the id found inside a manifest, not by the name of the file
// the record came from.
TEST_F(SteamScan, LastPlayedFollowsTheAppIdInsideTheFile) {
    // A file named for 500 that describes app 501 takes its LastPlayed from appmanifest_501.acf.
    test_support::write_file(tree_.library1 / "steamapps/appmanifest_500.acf",
                             test_support::manifest_text(501, "Zed", "\t\"LastPlayed\"\t\"1\"\n"));
    test_support::write_file(tree_.library1 / "steamapps/appmanifest_501.acf",
                             test_support::manifest_text(501, "Zed", "\t\"LastPlayed\"\t\"2\"\n"));
    const auto games = steam_local::installed_games_in(tree_.steam_dir);
    int seen = 0;
    for (const auto& g : games) {
        if (g.app_id == 501) {
            // Both records must say 2. The file named for 500 holds its own value 1, which would
            // show up here if the scan read the time from the file at hand.
            EXPECT_EQ(g.last_played, 2);
            ++seen;
        }
    }
    EXPECT_EQ(seen, 2);  // both files count; the scan does not remove duplicates
}

TEST_F(SteamScan, BrokenOrMissingLibraryListGivesNothing) {
    const auto list = steam_local::library_list_file(tree_.steam_dir);
    // Two objects are opened and one is closed, so the list does not parse.
    test_support::write_file(list, "\"libraryfolders\" { \"0\" { \"path\" \"x\" }");
    EXPECT_TRUE(steam_local::installed_games_in(tree_.steam_dir).empty());
    fs::remove(list);
    EXPECT_TRUE(steam_local::installed_games_in(tree_.steam_dir).empty());
    // A folder that does not exist gives the same empty answer as a broken or absent list; this
    // function does not tell the reasons apart.
    EXPECT_TRUE(steam_local::installed_games_in(home_.root() / "nowhere").empty());
}

// A FIFO opened the usual way waits for a writer, for good when none comes; the scan neither waits on one
// nor lets it hide the other games.
TEST_F(SteamScan, AFifoInPlaceOfAFileIsSkippedWithoutWaiting) {
    struct Case {
        const char* what;
        fs::path path;
        std::vector<std::uint32_t> ids;
    };
    // The ids of the untouched tree. App 999 is not among them, so a FIFO under its manifest name
    // must leave this list as it is.
    const std::vector<std::uint32_t> fixture_ids = {10, 200, 100, 300, 570, 730, 440, 60, 401, 400};
    const std::vector<Case> cases = {
        {"a manifest", test_support::manifest_path(tree_, 999), fixture_ids},
        {"the library list", steam_local::library_list_file(tree_.steam_dir), {}},
    };
    // The order matters: the last case deletes the library list and does not put it back, so a
    // case added after it would find no games.
    for (const Case& c : cases) {
        // The manifest of 999 need not exist; removing an absent path is not an error.
        fs::remove(c.path);
        test_support::Fifo fifo(c.path);
        std::vector<std::uint32_t> ids;
        // The scan runs under a time limit, and release_waiters() is handed over as the way to
        // free a scan that is stuck on the FIFO, so that a regression shows as a failed check.
        const bool returned = test_support::returns_within(
            std::chrono::seconds(2),
            [&] {
                for (const auto& game : steam_local::installed_games_in(tree_.steam_dir)) {
                    ids.push_back(game.app_id);
                }
            },
            [&] { fifo.release_waiters(); });
        EXPECT_TRUE(returned) << "the scan waited on a FIFO as " << c.what;
        EXPECT_EQ(ids, c.ids) << c.what;
        fs::remove(c.path);
    }
}

TEST_F(SteamScan, FindAppLibrary) {
    EXPECT_EQ(steam_local::find_app_library(tree_.steam_dir, 440).value(), tree_.steam_dir);
    EXPECT_EQ(steam_local::find_app_library(tree_.steam_dir, 100).value(), tree_.library1);
    // An app in no library is a successful answer holding nothing, which is different from the
    // errors below, where the list itself could not be used.
    EXPECT_EQ(steam_local::find_app_library(tree_.steam_dir, 4).value(), std::nullopt);
    // 1 is only a value ("label", "apps" values), never a key of an "apps" object.
    EXPECT_EQ(steam_local::find_app_library(tree_.steam_dir, 1).value(), std::nullopt);

    // The file is there but its brace stays open, which is reported as unparseable; once it is
    // deleted the error becomes unreadable.
    test_support::write_file(steam_local::library_list_file(tree_.steam_dir), "\"libraryfolders\" {");
    EXPECT_EQ(steam_local::find_app_library(tree_.steam_dir, 440).error(),
              steam_local::LibraryListError::unparseable);
    fs::remove(steam_local::library_list_file(tree_.steam_dir));
    EXPECT_EQ(steam_local::find_app_library(tree_.steam_dir, 440).error(),
              steam_local::LibraryListError::unreadable);
}

TEST(LibraryList, OddEntriesAreSkipped) {
    // Of the five members just "4" gives a path. The others are texts where an object is needed,
    // an object without "path", and one whose "path" is itself an object. The root key is spelled
    // with capitals here and is still accepted.
    const auto paths = steam_local::library_paths_in(
        "\"LibraryFolders\"\n{\n\t\"contentstatsid\"\t\"1\"\n\t\"1\"\t\"/old/format/path\"\n"
        "\t\"2\" { \"label\" \"no path\" }\n\t\"3\" { \"path\" { } }\n\t\"4\" { \"path\" \"/good\" }\n}\n");
    ASSERT_TRUE(paths.has_value());
    EXPECT_EQ(*paths, (std::vector<fs::path>{"/good"}));
    // A text in place of the root object is an error for the whole list, unlike an odd entry
    // inside it, which is passed over.
    EXPECT_EQ(steam_local::library_paths_in("\"libraryfolders\" \"x\"").error(),
              steam_local::LibraryListError::unparseable);
}

// The candidates are created from the lowest priority to the highest, so each new folder has to
// displace the one found before it.
TEST(SteamDir, FirstExistingCandidateWins) {
    test_support::TempHome home;
    const fs::path h = home.home();
    EXPECT_EQ(steam_local::steam_dir().error(), steam_local::SteamDirError::not_found);

    const fs::path flatpak = h / ".var/app/com.valvesoftware.Steam/.local/share/Steam";
    fs::create_directories(flatpak);
    EXPECT_EQ(steam_local::steam_dir().value(), flatpak);

    // A plain file is not a Steam folder.
    test_support::write_file(h / ".local/share/Steam", "");
    // The file sits at a place that ranks above the flatpak folder, so the search must test for a
    // folder and go on, not stop at the first path that exists.
    EXPECT_EQ(steam_local::steam_dir().value(), flatpak);
    fs::remove(h / ".local/share/Steam");
    fs::create_directories(h / ".local/share/Steam");
    EXPECT_EQ(steam_local::steam_dir().value(), h / ".local/share/Steam");

    // ~/.steam/steam is usually a link to the real folder; it is followed and wins.
    fs::create_directories(h / ".steam");
    fs::create_directory_symlink(h / ".local/share/Steam", h / ".steam/steam");
    // The answer is the path of the link itself, not of the folder it leads to.
    EXPECT_EQ(steam_local::steam_dir().value(), h / ".steam/steam");
}

TEST(SteamDir, ARelativeHomeIsNotSearched) {
    // HOME must be absolute to count; a relative one would make the search depend on the working folder.
    test_support::TempHome home;
    // The working folder belongs to the whole process, so it is saved here and put back before the
    // checks.
    const fs::path previous = fs::current_path();
    fs::current_path(home.root());
    // With the working folder set to the temporary root, this relative value could lead to a real
    // folder, so a search that accepted it would have something to find.
    home.set_env("HOME", "home");
    fs::create_directories(home.home() / ".steam/steam");
    const auto found = steam_local::steam_dir();
    fs::current_path(previous);
    // Finding nothing is a valid outcome. If a folder is found some other way, it must be absolute
    // and must not be the one under the relative home.
    if (found) {
        EXPECT_TRUE(found->is_absolute()) << *found;
        EXPECT_NE(*found, home.home() / ".steam/steam");
    }
}

TEST(InstalledGames, NoSteamFolderAnswersEmptyAndTheHomeFolderIsScanned) {
    test_support::TempHome home;
    EXPECT_TRUE(steam_local::installed_games().empty());
    // No games give an empty JSON list, not null.
    EXPECT_EQ(runtime::json::dump(steam_local::to_json({})), "[]");

    const auto tree = test_support::make_steam_tree(home.root());
    fs::create_directories(home.home() / ".steam");
    fs::create_directory_symlink(tree.steam_dir, home.home() / ".steam/steam");
    // The ten games of the fixture tree, reached this time through the link in the home folder.
    EXPECT_EQ(steam_local::installed_games().size(), 10U);
}

TEST(InstalledGames, JsonShape) {
    // The second record leaves its optional fields empty, to show that they are written as null
    // and not left out. Its name is written as plain UTF-8 without escapes.
    const std::vector<InstalledSteamGame> games = {
        {440, "Gamma", 12, 6, -1, true, 99, 1700000001, 3, 4},
        {7, "N\xC3\xB6", std::nullopt, 0, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
    };
    EXPECT_EQ(runtime::json::dump(steam_local::to_json(games)),
              R"([{"app_id":440,"name":"Gamma","size_bytes":12,"state_flags":6,"last_updated":-1,)"
              R"("fully_installed":true,"build_id":99,"last_played":1700000001,"bytes_to_download":3,)"
              R"("bytes_downloaded":4},{"app_id":7,"name":"Nö","size_bytes":null,"state_flags":0,)"
              R"("last_updated":null,"fully_installed":false,"build_id":null,"last_played":null,)"
              R"("bytes_to_download":null,"bytes_downloaded":null}])");
}

TEST(NameSort, FullUnicodeLowerCaseThenBytes) {
    // The "\xC3\x89" literal is split from "COLE" because a hex escape takes in as many hex digits
    // as follow, and C is one of them.
    const struct {
        const char* in;
        const char* out;
    } lower[] = {
        {"ABC xyz", "abc xyz"},
        {"\xC3\x89"
         "COLE",
         "\xC3\xA9"
         "cole"},                   // É
        {"\xC4\xB0", "i\xCC\x87"},  // İ becomes two code points (full mapping)
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // final sigma
        {"\xE1\xBA\x9E", "\xC3\x9F"},                                              // capital sharp s
    };
    for (const auto& c : lower) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(runtime::unicode::to_lower_full(c.in), c.out);
    }

    std::vector<InstalledSteamGame> games(5);
    const char* names[] = {"beta", "Alpha", "alpha", "\xC4\xB0x", "iy"};
    for (std::uint32_t i = 0; i < 5; ++i) {
        // The id records the position before sorting, so the ids read back afterwards spell out
        // the new order.
        games[i].app_id = i;
        games[i].name = names[i];
    }
    // "Alpha" and "alpha" become equal once lowered and keep their given order, 1 before 2, so the
    // sort has to be stable. "beta" comes next, then the two names that begin with an i.
    steam_local::sort_by_name(games);
    std::vector<std::uint32_t> order;
    for (const auto& g : games) {
        order.push_back(g.app_id);
    }
    // Fully lowered, "İx" is "i" + U+0307 + "x", which sorts after "iy" (0xCC > 'y'); a simple mapping to
    // "ix" would put it first.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2, 0, 4, 3}));
}

}  // namespace
