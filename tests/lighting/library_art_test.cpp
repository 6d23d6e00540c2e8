/*
 * Builds a small Steam cache tree under a temporary home and checks which copy of an art file the
 * lookup returns. Files get fixed modification times, because the choice between copies rests on
 * age. Some tests let the lookup find the Steam folder itself, others pass the folder in.
 */
#include "lighting/palette/library_art.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using lighting::palette::find_library_art;
using lighting::palette::find_library_art_in;

// Member order matters: steam is built from home and app from steam, and members are initialised
// in the order they are declared.
class LibraryArt : public ::testing::Test {
  protected:
    test_support::TempHome home;
    fs::path steam = home.home() / ".local/share/Steam";
    fs::path app = steam / "appcache/librarycache/440";
    fs::file_time_type base = fs::file_time_type::clock::now() - std::chrono::hours(1);

    // The temporary stream closes at the end of its statement, before the time is set; a later
    // write would replace the chosen time.
    fs::path write(const fs::path& file, std::chrono::seconds age_offset) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "jpeg";
        fs::last_write_time(file, base + age_offset);
        return file;
    }
};

// The steps rule out one cause at a time: no folder, an empty folder, another file name, another
// app.
TEST_F(LibraryArt, NoSteamFolderOrNoFileGivesNone) {
    EXPECT_EQ(find_library_art(440, "library_hero.jpg"), std::nullopt);
    fs::create_directories(app);
    EXPECT_EQ(find_library_art(440, "library_hero.jpg"), std::nullopt);
    write(app / "other.jpg", std::chrono::seconds(0));
    EXPECT_EQ(find_library_art(440, "library_hero.jpg"), std::nullopt);
    EXPECT_EQ(find_library_art(730, "other.jpg"), std::nullopt);
}

TEST_F(LibraryArt, FileInTheAppFolderIsFoundThroughTheSteamFolder) {
    const auto file = write(app / "library_header.jpg", std::chrono::seconds(0));
    EXPECT_EQ(find_library_art(440, "library_header.jpg"), file);
}

TEST_F(LibraryArt, NewestCopyWinsAndTheSubfolderCopyWinsATie) {
    const auto direct = write(app / "library_hero.jpg", std::chrono::seconds(10));
    const auto older = write(app / "a1b2" / "library_hero.jpg", std::chrono::seconds(5));
    EXPECT_EQ(find_library_art_in(steam, 440, "library_hero.jpg"), direct);

    const auto newer = write(app / "c3d4" / "library_hero.jpg", std::chrono::seconds(20));
    EXPECT_EQ(find_library_art_in(steam, 440, "library_hero.jpg"), newer);

    // Both remaining copies now stand at base + 10 s, which makes the tie.
    fs::last_write_time(older, base + std::chrono::seconds(10));
    fs::remove(newer);
    EXPECT_EQ(find_library_art_in(steam, 440, "library_hero.jpg"), older);
}

TEST_F(LibraryArt, PlainFilesBesideTheArtAreNotSearched) {
    write(app / "library_hero.jpg.part", std::chrono::seconds(30));
    const auto in_sub = write(app / "sub" / "library_hero.jpg", std::chrono::seconds(0));
    EXPECT_EQ(find_library_art_in(steam, 440, "library_hero.jpg"), in_sub);
}

}  // namespace
