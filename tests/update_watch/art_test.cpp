// Notification art, first that works: the Steam client's header, a cached download, a fresh download from
// the loopback CDN, the built-in badge. Downloads and the badge land whole or not at all.
#include <set>

#include <gtest/gtest.h>

#include "runtime/http/http_client.h"
#include "support/curl_global.h"
#include "support/fake_steam.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"
#include "update_watch/art/badge.h"
#include "update_watch/art/notification_art.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::FakeResponse;

// The request path the fake server answers and counts; its 570 is the app id that art() passes.
constexpr std::string_view kHeaderPath = "/steam/apps/570/header.jpg";

// Runs notification_art for one app against a temporary cache, a fake media server and a library
// lookup that returns library_header_. Every art() call builds its dependencies anew but shares
// the folders and the HTTP client, so calls made in a row act as successive passes.
class NotificationArt : public ::testing::Test {
  protected:
    std::optional<fs::path> art(std::optional<fs::path> cache_dir) {
        const update_watch::art::ArtDeps deps{http_, steam_.endpoints().base(runtime::Endpoint::steam_media),
                                              std::move(cache_dir),
                                              [this](std::uint32_t) { return library_header_; }, 500ms};
        return test_support::run_awaitable(update_watch::art::notification_art(deps, 570));
    }
    std::optional<fs::path> art() { return art(cache_); }

    std::set<std::string> folder_entries() const {
        std::set<std::string> names;
        // directory_iterator throws when the folder is missing, so this is for use after a pass
        // that has created it.
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    test_support::TempHome home_;
    // Built from home_, as folder_ is from cache_, so the order of these declarations matters.
    // Neither folder is created here.
    fs::path cache_ = home_.cache_home() / "app";
    fs::path folder_ = cache_ / "notification-art";
    std::optional<fs::path> library_header_;
    test_support::FakeSteam steam_;
    runtime::HttpClient http_;
};

TEST_F(NotificationArt, TheClientsHeaderThenTheCachedCopyComeFirstWithoutARequest) {
    // No file is written at this path: the test shows that the lookup's answer is returned as
    // given.
    library_header_ = home_.root() / "steam/appcache/librarycache/570/library_header.jpg";
    EXPECT_EQ(art(), library_header_);
    library_header_.reset();
    test_support::write_file(folder_ / "570.jpg", "cached");
    EXPECT_EQ(art(), folder_ / "570.jpg");
    EXPECT_EQ(steam_.count(kHeaderPath), 0U);
    // Without a cache folder there is no place for a download or a badge, so the answer is no
    // image.
    EXPECT_EQ(art(std::nullopt), std::nullopt);
}

TEST_F(NotificationArt, ADownloadIsKeptForLaterPasses) {
    steam_.reply(kHeaderPath, 200, "JPEG BYTES");
    EXPECT_EQ(art(), folder_ / "570.jpg");
    EXPECT_EQ(test_support::read_file(folder_ / "570.jpg"), "JPEG BYTES");
    // Both calls return the same path, so only the request count, still 1 after two passes, shows
    // that the second used the file.
    EXPECT_EQ(art(), folder_ / "570.jpg");
    EXPECT_EQ(steam_.count(kHeaderPath), 1U);
}

TEST_F(NotificationArt, WithoutAHeaderTheBadgeIsWrittenOnceAndUsed) {
    steam_.reply(kHeaderPath, 404, "missing");
    EXPECT_EQ(art(), folder_ / "update-badge.png");
    const auto png = test_support::read_file(folder_ / "update-badge.png");
    EXPECT_EQ(png, update_watch::art::badge_png());
    // Signature, then IHDR: 256 x 256, 8 bits, colour type 6 (RGBA).
    ASSERT_GE(png.size(), 26U);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The 8-byte signature and the 4-byte chunk length put the chunk type at offset 12 and its
    // data at 16; the 10 bytes compared next therefore need the 26 checked above.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // Width and height are big-endian, so 256 is 0 0 1 0. The explicit length 10 is needed because
    // a plain literal would end at its first zero byte.
    EXPECT_EQ(png.substr(16, 10), std::string("\0\0\1\0\0\0\1\0\x08\x06", 10));
    // Different bytes make a rewrite visible: if the next pass wrote the badge again, this text
    // would be gone.
    test_support::write_file(folder_ / "update-badge.png", "the user's own");
    EXPECT_EQ(art(), folder_ / "update-badge.png");
    EXPECT_EQ(test_support::read_file(folder_ / "update-badge.png"), "the user's own");
    EXPECT_FALSE(fs::exists(folder_ / "570.jpg"));
}

TEST_F(NotificationArt, ACutDownloadOrAFailedRenameLeavesNoHeaderBehind) {
    for (const auto mode : {FakeResponse::Mode::reset, FakeResponse::Mode::stall}) {
        steam_.reply(kHeaderPath, FakeResponse{.status = 200, .body = std::string(4096, 'j'), .mode = mode});
        EXPECT_EQ(art(), folder_ / "update-badge.png");
        // The whole folder is compared, so a partial download left under any name fails the test.
        // The badge from the first mode is still there in the second, which leaves the expected
        // set the same.
        EXPECT_EQ(folder_entries(), std::set<std::string>{"update-badge.png"});
    }
    // A folder in the header's place: the rename cannot replace it.
    fs::create_directories(folder_ / "570.jpg/inside");
    steam_.reply(kHeaderPath, 200, "JPEG BYTES");
    EXPECT_EQ(art(), folder_ / "update-badge.png");
    // The download itself succeeds this time, so the exact set also shows that its bytes were not
    // left under another name when the rename failed.
    EXPECT_EQ(folder_entries(), (std::set<std::string>{"570.jpg", "update-badge.png"}));
    EXPECT_TRUE(fs::is_directory(folder_ / "570.jpg"));
}

TEST_F(NotificationArt, NoImageWhenNothingCanBeWritten) {
    steam_.reply(kHeaderPath, 404, "missing");
    // A plain file at the folder's path keeps the folder from being created, so the badge, the
    // last choice after the 404, cannot be written either.
    test_support::write_file(cache_ / "notification-art", "a file where the folder goes");
    EXPECT_EQ(art(), std::nullopt);
}

}  // namespace
