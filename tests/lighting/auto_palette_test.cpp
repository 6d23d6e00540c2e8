// Automatic palettes end to end over a real database, a Steam library cache on disk and art served from
// 127.0.0.1.
#include "lighting/palette/auto_palette.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "db/app_metadata.h"
#include "lighting/palette/stored.h"
#include "runtime/async/async.h"
#include "runtime/http/http_client.h"
#include "support/curl_global.h"
#include "support/db_fixture.h"
#include "support/fake_http_server.h"
#include "support/fifo.h"
#include "support/image_fixtures.h"
#include "support/steam_tree.h"

namespace {

namespace fs = std::filesystem;
using lighting::Rgb;
using Colors = std::optional<std::vector<std::string>>;
using test_support::FakeResponse;
using namespace std::chrono_literals;

// The test Steam tree keeps art of its own for 440 only.
constexpr std::uint32_t kAppId = 620;

// A solid image has one colour to find, so a vivid input comes back as exactly one palette entry:
// Rgb{255, 0, 0} must give "#ff0000". The bytes are PNG even when a test saves them as a .jpg, so
// decoding has to go by content and not by the file name.
std::string png_of(Rgb color) {
    return test_support::png_file(test_support::solid_image(16, 16, color));
}

// Each test gives its possible sources (stored row, local hero, local header, store URLs)
// different colours, so the colour that comes back names the source that was used. The request
// count and the row left in game_lighting then show what was fetched and what was written.
class AutoPalette : public test_support::DbFixture {
  protected:
    // The Steam tree is built under the fixture's home, so the base set-up runs first. art_ is
    // just a path at this point: app 620 has no art until a test calls put_art.
    void SetUp() override {
        DbFixture::SetUp();
        steam_ = test_support::make_steam_tree(home_.home() / ".steam").steam_dir;
        art_ = steam_ / "appcache/librarycache" / std::to_string(kAppId);
    }

    lighting::palette::AutoPaletteDeps deps() { return {*db_, http_, runtime_}; }

    // Runs the coroutine on the runtime's own threads while the test thread blocks on the future,
    // and an exception inside it is rethrown by get(). This is the outward answer: it honours the
    // enabled flag and turns an empty palette into null.
    Colors reply(bool enabled = true) {
        return boost::asio::co_spawn(runtime_.executor(),
                                     lighting::palette::auto_palette_reply(deps(), enabled, kAppId),
                                     boost::asio::use_future)
            .get();
    }
    // Goes below the reply, where an empty palette (art without usable colours) still differs from
    // nullopt (no palette could be made).
    Colors palette() {
        return boost::asio::co_spawn(runtime_.executor(), lighting::palette::auto_palette(deps(), kAppId),
                                     boost::asio::use_future)
            .get();
    }

    // The modification time is set by hand, so which copy is newest does not hang on write speed
    // or on the file system's clock resolution. A larger age means a newer file: 10 s puts it 59
    // min 50 s in the past, 20 s puts it 59 min 40 s. Files written with the default age count as
    // equally old, give or take the time between the calls.
    void put_art(const fs::path& file, const std::string& bytes, std::chrono::seconds age = {}) {
        test_support::write_file(file, bytes);
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1) + age);
    }

    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper only, and
    // the calling test runs on.
    void put_urls(std::optional<std::string> hero, std::optional<std::string> header) {
        db::AppMetadata row;
        row.app_id = kAppId;
        row.fetched_at = kStart;
        row.hero_url = std::move(hero);
        row.header_url = std::move(header);
        ASSERT_TRUE(db::upsert_app_metadata(*db_, std::span(&row, 1)));
    }

    void exec(const std::string& sql) {
        ASSERT_TRUE(db_->with([&](db::Connection& c) { return c.exec(sql); }));
    }

    // The two texts are optional so that a NULL column can be told from stored text such as "[]",
    // which is a real, empty palette.
    struct Row {
        std::optional<std::string> theme_json;
        std::optional<std::string> auto_palette;
        std::int64_t updated_at = 0;
    };
    // Reads the table directly, past the code under test. A missing row gives nullopt, and so does
    // a query that fails to prepare, bind or step.
    std::optional<Row> row() {
        auto read = db_->with([&](db::Connection& c) -> std::expected<std::optional<Row>, db::DbError> {
            auto select =
                c.prepare("SELECT theme_json, auto_palette, updated_at FROM game_lighting WHERE app_id = ?");
            if (!select || !select->bind(1, std::int64_t{kAppId}) || !select->step().value_or(false)) {
                return std::optional<Row>{};
            }
            return Row{select->optional_text(0).value(), select->optional_text(1).value(),
                       select->integer(2).value()};
        });
        return read.value_or(std::nullopt);
    }

    runtime::Runtime runtime_{runtime::RuntimeOptions{.io_threads = 2, .blocking_threads = 2}};
    runtime::HttpClient http_;
    test_support::FakeHttpServer server_;
    fs::path steam_;
    fs::path art_;
};

// Three sources are set up with three colours: red on disk, green at the store, blue in the row.
// With the flag on, blue wins over both others.
TEST_F(AutoPalette, LightingOffAnswersNullWithoutReadingFetchingOrWriting) {
    put_art(art_ / "library_hero.jpg", png_of(Rgb{255, 0, 0}));
    server_.route("GET", "/hero", [](const auto&) { return FakeResponse{.body = png_of(Rgb{0, 255, 0})}; });
    put_urls(server_.url("/hero"), std::nullopt);
    exec("INSERT INTO game_lighting (app_id, auto_palette, updated_at) VALUES (620, '[\"#0000ff\"]', 1)");

    EXPECT_EQ(reply(false), std::nullopt);  // a read of the stored palette would have answered it
    EXPECT_EQ(reply(true), (std::vector<std::string>{"#0000ff"}));

    // With the row and the local art gone, the store URL is the one source left, so a lookup made
    // despite the flag would show up as a request or as a new row.
    exec("DELETE FROM game_lighting");
    fs::remove(art_ / "library_hero.jpg");
    EXPECT_EQ(reply(false), std::nullopt);
    // Still zero after three replies, which also shows that the earlier blue answer came from the
    // row without a fetch.
    EXPECT_EQ(server_.request_count(), 0U);
    EXPECT_EQ(row(), std::nullopt);

    // The same set-up with the flag on does fetch, so the zero above was owed to the flag and not
    // to a route that could not be reached.
    EXPECT_EQ(reply(true), (std::vector<std::string>{"#00ff00"}));
    EXPECT_EQ(server_.request_count(), 1U);
}

// The red hero is there as a trap: any recomputation would answer "#ff0000" in place of the stored
// texts.
TEST_F(AutoPalette, StoredPaletteIsAnsweredAndNeverRecomputed) {
    put_art(art_ / "library_hero.jpg", png_of(Rgb{255, 0, 0}));
    // Stored texts are handed back as they are, without a colour check.
    exec(
        "INSERT INTO game_lighting (app_id, auto_palette, updated_at) VALUES (620, '[\"#ABCDEF\",\"x\"]', "
        "1)");
    EXPECT_EQ(reply(), (std::vector<std::string>{"#ABCDEF", "x"}));

    // An empty stored palette answers null for good, and the art is never looked at again.
    exec("UPDATE game_lighting SET auto_palette = '[]'");
    EXPECT_EQ(palette(), std::vector<std::string>{});
    EXPECT_EQ(reply(), std::nullopt);
    EXPECT_EQ(row()->auto_palette, "[]");
}

TEST_F(AutoPalette, StoredTextThatIsNotAnArrayOfStringsIsRecomputedAndOverwritten) {
    put_art(art_ / "library_hero.jpg", png_of(Rgb{255, 0, 0}));
    // The texts cover a syntax error, a wrong element type, an object, a bare string and a list
    // with one bad element. The last shows that a single null spoils the whole list, since the
    // good colour beside it is not salvaged.
    for (const char* garbage : {"not json", "[1]", "{}", "\"#ff0000\"", "[\"#ff0000\",null]"}) {
        // Each round ends with a valid palette in the row, so the next one has to replace it to
        // put its own text in place.
        exec(std::string(
                 "INSERT OR REPLACE INTO game_lighting (app_id, auto_palette, updated_at) VALUES (620, '") +
             garbage + "', 1)");
        // Checked before reply(), which overwrites the text that this line is about.
        EXPECT_EQ(lighting::palette::cached_auto_palette(*db_, kAppId), std::nullopt) << garbage;
        EXPECT_EQ(reply(), (std::vector<std::string>{"#ff0000"})) << garbage;
        EXPECT_EQ(row()->auto_palette, R"(["#ff0000"])") << garbage;
    }
}

TEST_F(AutoPalette, LocalArtHeroFirstThenHeaderAndTheNewestCopyWins) {
    put_art(art_ / "library_header.jpg", png_of(Rgb{0, 0, 255}));
    put_art(art_ / "library_hero.jpg", png_of(Rgb{255, 0, 0}), std::chrono::seconds(10));
    EXPECT_EQ(palette(), (std::vector<std::string>{"#ff0000"}));

    // The palette just computed was stored, and it would answer the next call whatever lies on
    // disk, so the row goes before each change of art.
    exec("DELETE FROM game_lighting");
    // This copy sits in a subfolder and is 10 s newer than the red hero beside it, so the search
    // has to look into subfolders and compare times.
    put_art(art_ / "5f3e" / "library_hero.jpg", png_of(Rgb{0, 255, 0}), std::chrono::seconds(20));
    EXPECT_EQ(palette(), (std::vector<std::string>{"#00ff00"}));

    // A hero that is there but cannot be read (here a folder of that name) gives way to the header.
    exec("DELETE FROM game_lighting");
    // Both readable heroes have to go, as either of them would be used before the header.
    fs::remove_all(art_ / "5f3e");
    fs::remove(art_ / "library_hero.jpg");
    fs::create_directories(art_ / "library_hero.jpg");
    EXPECT_EQ(palette(), (std::vector<std::string>{"#0000ff"}));
    EXPECT_EQ(server_.request_count(), 0U);
}

// A FIFO where the hero should be is art that cannot be read, found without waiting on it: a read that
// waited would hold a thread of the blocking pool's short jobs, for good when no writer comes. The header is
// used instead, and without a header the store's art.
TEST_F(AutoPalette, AFifoInPlaceOfTheHeroGivesWayWithoutWaiting) {
    put_art(art_ / "library_header.jpg", png_of(Rgb{0, 0, 255}));
    test_support::Fifo fifo(art_ / "library_hero.jpg");
    Colors colors;
    // Clears the last result first, so a run that gives no answer cannot pass on the colours of
    // the run before. The third argument lets go of readers waiting on the FIFO, so a regression
    // can fail the test without hanging it.
    const auto bounded_palette = [&] {
        colors.reset();
        return test_support::returns_within(
            10s, [&] { colors = palette(); }, [&] { fifo.release_waiters(); });
    };
    EXPECT_TRUE(bounded_palette()) << "the art read waited on a FIFO";
    EXPECT_EQ(colors, (std::vector<std::string>{"#0000ff"}));

    // The FIFO stays in place while the stored row and the header go, so the search has to get
    // past it a second time and on to the store.
    exec("DELETE FROM game_lighting");
    fs::remove(art_ / "library_header.jpg");
    server_.route("GET", "/hero", [](const auto&) { return FakeResponse{.body = png_of(Rgb{0, 255, 0})}; });
    put_urls(server_.url("/hero"), std::nullopt);
    EXPECT_TRUE(bounded_palette()) << "the art read waited on a FIFO";
    EXPECT_EQ(colors, (std::vector<std::string>{"#00ff00"}));
    EXPECT_EQ(server_.request_count(), 1U);
    // Reads the row once and compares through the optional, so a missing row fails the check
    // without dereferencing an empty value.
    const auto stored = row();
    EXPECT_EQ(stored ? stored->auto_palette : std::nullopt, R"(["#00ff00"])");
}

TEST_F(AutoPalette, WithoutLocalArtTheStoreUrlsAreTriedInTurn) {
    struct Case {
        const char* what;
        FakeResponse hero;
        FakeResponse header;
        bool has_hero_url;
        Colors colors;
        std::size_t requests;
    };
    const FakeResponse blue{.body = png_of(Rgb{0, 0, 255})};
    // A failed fetch moves on to the header: a 404, a 500, a refused redirect, or a body of
    // 33554433 bytes, one over 32 MiB. A hero that arrives but is no image ends the search, so
    // that case expects one request and no colours though a good blue header is on offer.
    const Case cases[] = {
        {"hero served", FakeResponse{.body = png_of(Rgb{255, 0, 0})}, blue, true, {{"#ff0000"}}, 1},
        {"hero 404, header served",
         FakeResponse{.status = 404, .body = "missing"},
         blue,
         true,
         {{"#0000ff"}},
         2},
        {"no hero URL", FakeResponse{.body = png_of(Rgb{255, 0, 0})}, blue, false, {{"#0000ff"}}, 1},
        {"hero over 32 MiB",
         FakeResponse{.body = std::string(32 * 1024 * 1024 + 1, 'x')},
         blue,
         true,
         {{"#0000ff"}},
         2},
        {"hero redirected to a file",
         FakeResponse{.status = 302, .headers = {{"Location", "file:///etc/passwd"}}},
         blue,
         true,
         {{"#0000ff"}},
         2},
        {"hero not an image", FakeResponse{.body = "<html>"}, blue, true, std::nullopt, 1},
        {"both fail", FakeResponse{.status = 500},
         FakeResponse{.status = 302, .headers = {{"Location", "file:///"}}}, true, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        // Without this the colours stored by the previous case would answer and no request would
        // be made.
        exec("DELETE FROM game_lighting");
        // A new server for each case starts the request count at zero, so c.requests is that
        // case's count alone.
        test_support::FakeHttpServer server;
        server.route("GET", "/hero", [&](const auto&) { return c.hero; });
        server.route("GET", "/header", [&](const auto&) { return c.header; });
        put_urls(c.has_hero_url ? std::optional(server.url("/hero")) : std::nullopt, server.url("/header"));
        EXPECT_EQ(palette(), c.colors) << c.what;
        EXPECT_EQ(server.request_count(), c.requests) << c.what;
        // Nothing is stored when no colours came out, so the next call tries again.
        EXPECT_EQ(row().has_value(), c.colors.has_value()) << c.what;
    }
}

TEST_F(AutoPalette, NoArtAnywhereOrUndecodableArtGivesNoneAndStoresNothing) {
    EXPECT_EQ(palette(), std::nullopt);  // no metadata row either
    server_.route("GET", "/header", [](const auto&) { return FakeResponse{.body = png_of(Rgb{0, 0, 255})}; });
    // Now there is a metadata row but it holds no URL, which must end the same way as having no
    // row.
    put_urls(std::nullopt, std::nullopt);
    EXPECT_EQ(reply(), std::nullopt);

    // Local art that is read but does not decode ends the search: the store is not asked.
    put_urls(std::nullopt, server_.url("/header"));
    put_art(art_ / "library_hero.jpg", "JFIF but not really");
    EXPECT_EQ(palette(), std::nullopt);
    EXPECT_EQ(server_.request_count(), 0U);
    EXPECT_EQ(row(), std::nullopt);

    // Nothing was stored, so the next call tries again.
    fs::remove(art_ / "library_hero.jpg");
    EXPECT_EQ(reply(), (std::vector<std::string>{"#0000ff"}));
    EXPECT_EQ(server_.request_count(), 1U);
}

// The first half makes the row from nothing, the second adds a palette to a row that already holds
// a theme.
TEST_F(AutoPalette, StoreKeepsTheThemeAndUpdatedAtOfAnExistingRow) {
    put_art(art_ / "library_hero.jpg", png_of(Rgb{255, 0, 0}));
    clock_.set_unix(kStart + 500);
    EXPECT_EQ(reply(), (std::vector<std::string>{"#ff0000"}));
    const auto created = row();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->theme_json, std::nullopt);
    // A new row takes its time from the fixture's clock, set 500 s past kStart above.
    EXPECT_EQ(created->updated_at, kStart + 500);

    // A NULL palette counts as not computed yet, so the next reply looks at the art again. The
    // time 7 is far from the clock's present value, so a write that touched updated_at would be
    // noticed.
    exec(
        "UPDATE game_lighting SET auto_palette = NULL, theme_json = '{\"effect\":\"static\"}', updated_at = "
        "7");
    // The art changes from red to green, so a green answer can only come from a new computation.
    put_art(art_ / "library_hero.jpg", png_of(Rgb{0, 255, 0}));
    EXPECT_EQ(reply(), (std::vector<std::string>{"#00ff00"}));
    const auto kept = row();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->theme_json, R"({"effect":"static"})");
    EXPECT_EQ(kept->updated_at, 7);
    EXPECT_EQ(kept->auto_palette, R"(["#00ff00"])");
}

// Grey has equal channels and therefore no hue. The image decodes, so "no colours" is a finished
// result and is stored as "[]", unlike undecodable art, which leaves no row and is tried again.
TEST_F(AutoPalette, ArtWithoutVividColoursStoresAnEmptyPalette) {
    put_art(art_ / "library_hero.jpg", png_of(Rgb{90, 90, 90}));
    EXPECT_EQ(palette(), std::vector<std::string>{});
    EXPECT_EQ(row()->auto_palette, "[]");
    EXPECT_EQ(reply(), std::nullopt);
}

}  // namespace
