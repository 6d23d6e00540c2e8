// The download column: the requirements parser, the stored store answer and the fallbacks after the crowd.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "crowdsource/estimate.h"
#include "db/db.h"
#include "db/db_test_support.h"
#include "friends_playing/download.h"
#include "friends_playing/report.h"
#include "morvaine_api/api_key.h"
#include "morvaine_api/client.h"
#include "runtime/text/json_writer.h"
#include "support/curl_global.h"
#include "support/db_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_product.h"
#include "support/fake_steam.h"
#include "support/loopback_endpoints.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

using friends_playing::parse_requirement_bytes;
using test_support::FakeResponse;

// The fake clock starts here and moves only when a test sets it, so a row's fetched_at can be
// compared exactly.
constexpr std::int64_t kNowUnix = 1'700'000'000;

// Each case pins one rule of the parser. A comma is a decimal separator and never groups
// thousands, so "1,500 MB" is 1.5 MB, or 1,500,000 bytes. Units are powers of ten, and KB or a
// bare "g" gives nothing.
TEST(RequirementBytes, ReadsTheFirstListedLabelsNumberAndDecimalUnit) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::string text;
        std::optional<std::uint64_t> bytes;
    };
    // The cases at the edges: a second separator in the number gives nothing, and so does a size
    // below one byte, as 0.0000001 MB is 0.1 bytes. A size beyond 64 bits is clamped instead of
    // wrapping: 99999999999999 TB is about 1e26 bytes, while kMax is about 1.8e19.
    const Case cases[] = {
        {"<strong>Storage:</strong> 25 GB available space", 25'000'000'000},
        {"Hard Drive: 3 GB", 3'000'000'000},
        // Labels are tried in list order, not by position in the text.
        {"Hard Drive: 3 GB<br>Storage: 5 GB", 5'000'000'000},
        {"Disk space: 2 TB / Hard disk: 7 MB", 7'000'000},
        {"STORAGE: 2 GB", 2'000'000'000},
        {"Storage: 1,5 GB", 1'500'000'000},
        {"Storage: 1,500 MB", 1'500'000},
        {"Storage: 20GB", 20'000'000'000},
        {"Storage: 20. GB", 20'000'000'000},
        {"Storage: 2\xC2\xA0GB", 2'000'000'000},  // no-break space
        // The number may be far from the label: everything up to the first digit is skipped.
        {"Storage: <li>at least</li> 4 GB", 4'000'000'000},
        {"Storage: 20 KB", std::nullopt},
        {"Storage: 20 GO", std::nullopt},
        {"Storage: 1.500.000 GB", std::nullopt},
        {"Storage: 5", std::nullopt},
        {"Storage: 5 g", std::nullopt},
        {"Storage: none", std::nullopt},
        {"Storage: 0 GB", std::nullopt},
        {"Storage: 0.0000001 MB", std::nullopt},
        {"Memory: 8 GB RAM", std::nullopt},
        {"Storage: 99999999999999 TB", kMax},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_requirement_bytes(c.text), c.bytes) << c.text;
    }
}

// Owned games are dropped and the rest keep their order. The repeated 40 shows that duplicates are
// not merged here, so a caller that wants each id once has to do that itself.
TEST(UnownedAppIds, KeepsReportOrderAndRepeats) {
    const auto game = [](std::uint32_t id, bool owned) {
        friends_playing::PlayingGame g;
        g.app_id = id;
        g.owned = owned;
        return g;
    };
    struct Case {
        std::vector<friends_playing::PlayingGame> games;
        std::vector<std::uint32_t> ids;
    };
    const Case cases[] = {
        {{}, {}},
        {{game(10, true), game(20, false), game(30, false)}, {20, 30}},
        {{game(10, true), game(11, true)}, {}},
        {{game(40, false), game(40, false)}, {40, 40}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(friends_playing::unowned_app_ids(c.games), c.ids);
    }
}

// Builds a successful store answer keyed by the app id. The requirements text is spliced in
// unquoted, so it must itself be valid JSON: an object such as {"minimum":"..."} or the empty
// array.
std::string details(std::uint32_t app_id, const std::string& requirements) {
    return R"({")" + std::to_string(app_id) +
           R"(":{"success":true,"data":{"name":"x","linux_requirements":)" + requirements + "}}}";
}

// Member order matters: the fake servers come before objects_, whose endpoints are built from
// their URLs, and objects_ comes before client_, which is given its HTTP client and endpoints.
// Moving one of them up would use a member that is not yet constructed.
class DownloadColumn : public ::testing::Test {
  protected:
    DownloadColumn() {
        db_ = test_support::open_app_db(home_, clock_);
        // The key goes into the key store and into the cache; column() builds its key source from
        // the cache.
        objects_.keys.put("steam-api-key", "K3Y");
        morvaine_api::set_cached_api_key(objects_.key_cache, runtime::Secret("K3Y"));
    }

    // Runs the whole decision, crowd first and then the store, and blocks until the coroutine has
    // its result, so the local lookup outlives its use. The permits belong to the fixture and are
    // shared by successive calls.
    friends_playing::PlayingDownload column(std::uint32_t app_id) {
        const crowdsource::Lookup lookup{client_, morvaine_api::api_key_source(objects_.key_cache), permits_};
        return test_support::run_awaitable(
            friends_playing::download_column(*db_, lookup, objects_.web, app_id));
    }
    // Asks for the store's requirement alone, so neither the crowd nor the stored speed plays a
    // part.
    std::optional<std::uint64_t> requirement(std::uint32_t app_id) {
        return test_support::run_awaitable(friends_playing::storage_requirement(*db_, objects_.web, app_id));
    }
    void store_speed(double mbps) {
        db_test::exec(*db_, "INSERT INTO speed_test_result (mbps, measured_at) VALUES (" +
                                std::to_string(mbps) + ", 1)");
    }
    // Counts every request the fake store has received since the test began, so tests compare it
    // with an earlier count or an expected total.
    std::size_t details_asked() { return steam_.server().requests().size(); }
    // Rows come back as text, with a missing size as "NULL"; the ordering keeps the comparison
    // stable.
    db_test::Rows stored() {
        return db_test::rows(*db_,
                             "SELECT app_id, bytes, fetched_at FROM app_storage_requirement ORDER BY app_id");
    }

    test_support::TempHome home_;
    test_support::FakeClock clock_{kNowUnix};
    std::shared_ptr<db::Db> db_;
    test_support::FakeSteam steam_;
    test_support::FakeProduct product_;
    test_support::TestObjects objects_{
        test_support::loopback_endpoints({{runtime::Endpoint::steam_store, steam_.server().url()},
                                          {runtime::Endpoint::product_api, product_.base_url()}})};
    morvaine_api::Client client_{objects_.http, objects_.endpoints};
    crowdsource::LookupPermits permits_;
};

TEST_F(DownloadColumn, TheStoreAnswerIsKeptThirtyDaysAndFailuresAreAskedAgain) {
    // The replies are used up in order, one per request: a server error, a body that is not JSON,
    // then a good answer.
    steam_.script("/api/appdetails",
                  {FakeResponse{.status = 500}, FakeResponse{.status = 200, .body = "not json"},
                   FakeResponse{.status = 200, .body = details(7, R"({"minimum":"Storage: 9 GB"})")}});
    EXPECT_EQ(requirement(7), std::nullopt);
    EXPECT_EQ(requirement(7), std::nullopt);
    // Neither failure left a row. A stored "none" would have kept the third call from asking.
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(requirement(7), 9'000'000'000U);
    EXPECT_EQ(stored(), (db_test::Rows{{"7", "9000000000", std::to_string(kNowUnix)}}));
    const auto asked = steam_.server().requests();
    ASSERT_EQ(asked.size(), 3U);
    EXPECT_EQ(asked[0].target, "/api/appdetails?appids=7&filters=basic");

    // Fresh until 2,591,999 s have passed.
    clock_.set_unix(kNowUnix + 2'591'999);
    EXPECT_EQ(requirement(7), 9'000'000'000U);
    EXPECT_EQ(details_asked(), 3U);
    // Thirty days are 30 × 86,400 = 2,592,000 s. A row of exactly that age is already stale, while
    // one second less was still fresh.
    clock_.set_unix(kNowUnix + 2'592'000);
    // The new size differs from the stored 9 GB, so the result shows which of the two was used.
    steam_.script("/api/appdetails",
                  {FakeResponse{.status = 200, .body = details(7, R"({"minimum":"Storage: 4 GB"})")}});
    EXPECT_EQ(requirement(7), 4'000'000'000U);
    EXPECT_EQ(details_asked(), 4U);
}

TEST_F(DownloadColumn, AnAnswerWithoutAReadableSizeIsStoredAsNone) {
    // All of these arrive with status 200 and parse as JSON, which sets them apart from the
    // failures that are asked again: the store did answer, only without a usable size.
    const std::string shapes[] = {
        R"({"8":{"success":true,"data":{"name":"x"}}})",   // no member
        details(8, "[]"),                                  // the store's "none"
        details(8, R"({"recommended":"Storage: 9 GB"})"),  // no minimum
        details(8, R"({"minimum":"Memory: 4 GB"})"),       // no storage line
        R"({"8":{"success":false}})",
        R"([1,2])",
        details(9, R"({"minimum":"Storage: 9 GB"})"),  // another app's answer
    };
    for (const auto& body : shapes) {
        // The clock stands still, so the row left by the previous body would still be fresh and
        // this body would never be requested.
        db_test::exec(*db_, "DELETE FROM app_storage_requirement");
        steam_.script("/api/appdetails", {FakeResponse{.status = 200, .body = body}});
        EXPECT_EQ(requirement(8), std::nullopt) << body;
        EXPECT_EQ(stored(), (db_test::Rows{{"8", "NULL", std::to_string(kNowUnix)}})) << body;
        // Not asked again while the row is fresh.
        const auto before = details_asked();
        EXPECT_EQ(requirement(8), std::nullopt);
        EXPECT_EQ(details_asked(), before);
    }
}

// The row is fresh by its age, so only the negative count can cause the new request. Unlike NULL,
// which is a valid stored "none", it is treated as if nothing were stored, and the new answer
// overwrites the row.
TEST_F(DownloadColumn, AStoredCountBelowZeroIsAskedAgainAndReplaced) {
    db_test::exec(*db_, "INSERT INTO app_storage_requirement (app_id, bytes, fetched_at) VALUES (7, -5, " +
                            std::to_string(kNowUnix) + ")");
    steam_.script("/api/appdetails",
                  {FakeResponse{.status = 200, .body = details(7, R"({"minimum":"Storage: 2 GB"})")}});
    EXPECT_EQ(requirement(7), 2'000'000'000U);
    EXPECT_EQ(details_asked(), 1U);
    EXPECT_EQ(stored(), (db_test::Rows{{"7", "2000000000", std::to_string(kNowUnix)}}));
}

TEST_F(DownloadColumn, TheCrowdComesFirstAndTheRequirementFillsIn) {
    using friends_playing::DownloadNeedsSpeedTest;
    using friends_playing::DownloadReady;
    using friends_playing::DownloadSizeUnknown;
    using friends_playing::SizeSource;
    steam_.server().route("GET", "/api/appdetails", [](const test_support::RecordedRequest& r) {
        // The trailing "&" ends the id, so that 20 does not also match an id such as 200.
        const bool twenty = r.target.find("appids=20&") != std::string::npos;
        return FakeResponse{.status = 200,
                            .body = twenty ? details(20, R"({"minimum":"Storage: 25 GB available space"})")
                                           : details(30, "[]")};
    });
    // Three equal samples make the expected size independent of how they are combined.
    product_.set_installation_sizes(10, {5'000'000'000, 5'000'000'000, 5'000'000'000});
    product_.set_installation_sizes(30, {1, 2});  // too few samples: size unknown

    // No speed stored.
    EXPECT_EQ(column(10),
              (friends_playing::PlayingDownload(DownloadNeedsSpeedTest{5'000'000'000, SizeSource::crowd})));
    EXPECT_EQ(
        column(20),
        (friends_playing::PlayingDownload(DownloadNeedsSpeedTest{25'000'000'000, SizeSource::requirement})));
    // An unknown size is reported as such even though no speed is stored either: a speed test
    // would not help without a size.
    EXPECT_EQ(column(30), (friends_playing::PlayingDownload(DownloadSizeUnknown{})));
    store_speed(100);
    // 5 GB is 40,000 megabits, or 400 s at the full 100 Mbps. The expected 471 s is longer and
    // matches 400 / 0.85 = 470.6, rounded; likewise 2000 / 0.85 gives 2353 for the 25 GB below.
    EXPECT_EQ(column(10),
              (friends_playing::PlayingDownload(DownloadReady{5'000'000'000, SizeSource::crowd, 471})));
    EXPECT_EQ(
        column(20),
        (friends_playing::PlayingDownload(DownloadReady{25'000'000'000, SizeSource::requirement, 2353})));
    // The store was asked for 20 and 30 once each (then cached), never for 10.
    const auto asked = steam_.server().requests();
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_EQ(asked[0].target, "/api/appdetails?appids=20&filters=basic");
    EXPECT_EQ(asked[1].target, "/api/appdetails?appids=30&filters=basic");
    // A failed crowd lookup (the service refuses) falls back with the stored speed.
    product_.script("GET", "/lumenhaven/installation/10", {FakeResponse{.status = 401}});
    // The crowd answered for app 10 until now, so no requirement is stored for it and the store
    // has to be asked. This handler replaces the earlier one, which knew only 20 and 30.
    steam_.server().route("GET", "/api/appdetails", [](const test_support::RecordedRequest&) {
        return FakeResponse{.status = 200, .body = details(10, R"({"minimum":"Storage: 10 GB"})")};
    });
    EXPECT_EQ(
        column(10),
        (friends_playing::PlayingDownload(DownloadReady{10'000'000'000, SizeSource::requirement, 941})));
    // The text is compared whole, so the order and spelling of the keys, the lower-case source
    // name and the unquoted numbers are all fixed by this test.
    runtime::json::Writer text;
    friends_playing::write_download(text, column(10));
    EXPECT_EQ(
        std::move(text).take(),
        R"({"status":"ready","size_bytes":10000000000,"size_source":"requirement","estimate_seconds":941})");
}

}  // namespace
