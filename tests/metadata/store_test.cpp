// The metadata cache, prices, region and tags against a real database and the loopback Steam fake.
#include "settings/store.h"

#include <gtest/gtest.h>

#include "db/db_test_support.h"
#include "metadata/cache.h"
#include "metadata/prices.h"
#include "metadata/region.h"
#include "metadata/tags.h"
#include "runtime/http/version.h"
#include "support/curl_global.h"
#include "support/db_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_steam.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"

namespace {

using metadata::AppMetadata;
using test_support::FakeResponse;
using test_support::FakeSteam;

// The instant the row ages below are counted from: a refresh with the clock unmoved stamps its
// rows with it. The tag test spells the same moment out as 1700000000 in its expected JSON, so the
// two have to change together.
constexpr std::int64_t kNow = test_support::DbFixture::kStart;
// Signed in by sign_in() and then expected back as the steamids parameter of the profile request.
constexpr const char* kUser = "76561198000000001";

// `rest` is spliced in straight after the id, so it has to bring its own leading comma: item(7)
// gives {"appid":7}, and item(7, ",\"x\":1") gives {"appid":7,"x":1}.
std::string item(std::uint32_t id, const std::string& rest = "") {
    return "{\"appid\":" + std::to_string(id) + rest + "}";
}

std::string user_agent(const test_support::SteamRequest& request) {
    for (const auto& [name, value] : request.headers) {
        if (name == "user-agent") {
            return value;
        }
    }
    return "<none>";
}

// Joins finished JSON objects into one reply. The comma goes before each item but the first, so an
// empty list still gives valid JSON with an empty array.
std::string items_reply(const std::vector<std::string>& items) {
    std::string body = R"({"response":{"store_items":[)";
    for (std::size_t i = 0; i < items.size(); ++i) {
        body += (i ? "," : "") + items[i];
    }
    return body + "]}}";
}

// Joins the database fixture to a fake Steam and a real HTTP client, so the metadata functions run
// whole, from request to stored row. GoogleTest builds a new fixture for each test, so scripted
// replies and request counts do not carry over from one test to the next, though they do add up
// within one.
class MetadataStore : public test_support::DbFixture {
  protected:
    void sign_in() { db_test::sign_in(*db_, kUser); }
    // A failed ASSERT returns from this helper only: the test is marked failed but goes on to its
    // next line.
    void put(const AppMetadata& row) { ASSERT_TRUE(metadata::upsert_rows(*db_, std::span(&row, 1))); }
    // Reads one row back past the refresh code. A failed read is recorded as a test failure and
    // then looks like a missing row, so a test that expects the read itself to fail has to call
    // read_app_metadata directly.
    std::optional<AppMetadata> stored(std::uint32_t id) {
        const std::uint32_t ids[] = {id};
        auto rows = db::read_app_metadata(*db_, ids);
        EXPECT_TRUE(rows);
        return rows && !rows->empty() ? std::optional((*rows)[0]) : std::nullopt;
    }
    // Sets only the id and the fetch time; a test fills in the other fields it cares about, and
    // the rest keep the defaults of AppMetadata.
    AppMetadata row(std::uint32_t id, std::int64_t fetched_at) {
        AppMetadata r;
        r.app_id = id;
        r.fetched_at = fetched_at;
        return r;
    }
    // Keeps the order of the rows, which lets the price test check the order of the answer as well
    // as its contents.
    std::vector<std::uint32_t> ids_of(const std::vector<AppMetadata>& rows) {
        std::vector<std::uint32_t> out;
        for (const auto& r : rows) {
            out.push_back(r.app_id);
        }
        return out;
    }

    // Members are built in the order they are declared: the fake has to exist before its endpoints
    // are asked for, and the client and endpoints before web_ is built from them.
    FakeSteam steam_;
    runtime::Endpoints endpoints_ = steam_.endpoints();
    runtime::HttpClient http_;
    steam_api::Web web_{http_, endpoints_};
};

TEST_F(MetadataStore, ReadAndStaleSelection) {
    // The limit is 30 days, 30 * 86400 = 2592000 seconds. Row 1 is one second short of it and
    // fresh; row 2 is exactly that old and already stale.
    put(row(1, kNow - 2591999));
    put(row(2, kNow - 2592000));
    // A fetch time in the future, as after the clock was set back, counts as fresh.
    put(row(3, kNow + 500));
    // 5 and 7 have no row. The repeated 2 and 7 show how duplicates are treated: once among the
    // rows, but as often as asked in needs_fetch.
    const std::vector<std::uint32_t> ask = {5, 1, 2, 3, 7, 7, 2};
    const auto got = metadata::cached_with_stale_ids(*db_, ask);
    ASSERT_TRUE(got);
    auto ids = ids_of(got->rows);
    // Sorted first, so the test does not depend on the order in which the rows come back.
    std::ranges::sort(ids);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3}));  // each row once, fresh or stale
    // The ask list with the fresh ids 1 and 3 taken out, its order and repeats kept.
    EXPECT_EQ(got->needs_fetch, (std::vector<std::uint32_t>{5, 2, 7, 7, 2}));
    const auto none = metadata::cached_with_stale_ids(*db_, std::vector<std::uint32_t>{});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->rows.empty() && none->needs_fetch.empty());
}

TEST_F(MetadataStore, RowReaderRefusesBadValues) {
    // A flag other than 0 or 1 is still accepted: 7 reads as true.
    db_test::exec(*db_, "INSERT INTO app_metadata (app_id, is_multiplayer, fetched_at) VALUES (1, 7, 1)");
    EXPECT_EQ(stored(1)->is_multiplayer, true);
    // 3000000000 is above 2147483647, the largest signed 32-bit value. SQLite stores it without
    // complaint, so it is the reader that has to refuse it.
    db_test::exec(
        *db_, "INSERT INTO app_metadata (app_id, fetched_at, discount_percent) VALUES (2, 1, 3000000000)");
    // SQLite keeps text it cannot turn into a number as text, so the insert succeeds and the wrong
    // type shows up only on reading.
    db_test::exec(*db_, "INSERT INTO app_metadata (app_id, fetched_at) VALUES (3, 'soon')");
    // One bad value fails the read as a whole; it is not passed off as a missing row. stored() is
    // no use here, since it reports a failed read as a test failure.
    for (const std::uint32_t id : {2U, 3U}) {
        const std::uint32_t ids[] = {id};
        EXPECT_FALSE(db::read_app_metadata(*db_, ids)) << id;
    }
}

TEST_F(MetadataStore, UpsertIsAllOrNothing) {
    put(row(1, 10));
    // A NOT NULL column refused by SQLite half way through: the first row must not stay written.
    db_test::exec(*db_,
                  "CREATE TRIGGER refuse BEFORE INSERT ON app_metadata WHEN NEW.app_id = 3 "
                  "BEGIN SELECT RAISE(ABORT, 'no'); END");
    // Row 1 would be updated, row 2 inserted and row 3 refused. RAISE(ABORT) undoes only the
    // statement it stops, so taking back the first two needs a transaction around the whole batch.
    const AppMetadata rows[] = {row(1, 20), row(2, 20), row(3, 20)};
    EXPECT_FALSE(metadata::upsert_rows(*db_, rows));
    // Back at 10, not 20: an update is undone just as the insert of row 2 is.
    EXPECT_EQ(stored(1)->fetched_at, 10);
    EXPECT_FALSE(stored(2));
}

TEST_F(MetadataStore, RefreshChunksAndPlaceholders) {
    std::map<std::uint32_t, std::string> catalogue;
    std::vector<std::uint32_t> ids;
    // 120 ids split into requests of 50, 50 and 20, which covers full chunks and a short last one.
    for (std::uint32_t id = 1; id <= 120; ++id) {
        ids.push_back(id);
        if (id != 7) {  // the store does not know 7
            catalogue[id] = item(id, R"(,"categories":{"supported_player_categoryids":[1]})");
        }
    }
    // An earlier row for the id the store no longer knows. It has fields of both kinds: those a
    // placeholder clears (multiplayer flag, categories) and those it keeps (cover, tags, price).
    AppMetadata old = row(7, 1);
    old.cover_url = "cover";
    old.tag_ids = "[5]";
    old.price_cents = 499;
    old.is_multiplayer = true;
    old.category_ids = "[1]";
    put(old);
    steam_.store_catalogue(catalogue);

    const auto result = test_support::run_awaitable(metadata::refresh(*db_, web_, ids));
    ASSERT_TRUE(result);
    const auto requests = steam_.requests(FakeSteam::kStoreItems);
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(FakeSteam::requested_app_ids(requests[0]).size(), 50U);
    EXPECT_EQ(FakeSteam::requested_app_ids(requests[1]).size(), 50U);
    // The last chunk is the remainder, ids 101 to 120, in the order given.
    EXPECT_EQ(FakeSteam::requested_app_ids(requests[2]),
              std::vector<std::uint32_t>(ids.begin() + 100, ids.end()));
    // Store items are asked for without an API key.
    EXPECT_EQ(requests[0].param("key"), "<absent>");
    EXPECT_EQ(user_agent(requests[0]), "lumenhaven/" + std::string(runtime::kVersion));

    // An unknown id is listed as failed and still has a row in the result: 119 items and one
    // placeholder make the 120 rows.
    EXPECT_EQ(result->failed, std::vector<std::uint32_t>{7});
    ASSERT_EQ(result->rows.size(), 120U);
    // Within the first chunk the placeholder comes before the item rows.
    EXPECT_EQ(result->rows[0].app_id, 7U);
    const auto placeholder = stored(7);
    ASSERT_TRUE(placeholder);
    // The placeholder carries the current time, so the id counts as fresh and is not asked for
    // again until the row has aged.
    EXPECT_EQ(placeholder->fetched_at, kNow);
    EXPECT_EQ(placeholder->is_multiplayer, std::nullopt);
    EXPECT_EQ(placeholder->category_ids, std::nullopt);
    EXPECT_EQ(placeholder->cover_url, "cover");
    EXPECT_EQ(placeholder->tag_ids, "[5]");
    EXPECT_EQ(placeholder->price_cents, 499);
    // The item sent only category id 1; the flag is derived from it.
    EXPECT_EQ(stored(120)->is_multiplayer, true);
}

TEST_F(MetadataStore, FailedChunkIsReportedAndOthersWritten) {
    std::vector<std::uint32_t> ids;
    std::vector<std::string> first, third;
    for (std::uint32_t id = 1; id <= 120; ++id) {
        // Ids 1 to 50 go to `first`, 51 to 120 to `third`; the erase below drops 51 to 100,
        // leaving 101 to 120 for the last chunk.
        ids.push_back(id);
        (id <= 50 ? first : third).push_back(item(id));
    }
    third.erase(third.begin(), third.begin() + 50);
    // The replies are used up in order, one per chunk. The second has status 200, but is_free is a
    // string in its single item, and that one wrong type fails the chunk.
    steam_.script(FakeSteam::kStoreItems, {FakeResponse{.status = 200, .body = items_reply(first)},
                                           FakeResponse{.status = 200,
                                                        .body = R"({"response":{"store_items":[)"
                                                                R"({"appid":60,"is_free":"x"}]}})"},
                                           FakeResponse{.status = 200, .body = items_reply(third)}});
    const auto result = test_support::run_awaitable(metadata::refresh(*db_, web_, ids));
    ASSERT_TRUE(result);
    // All fifty ids of the middle chunk are failed, not just 60. The 70 rows are the 50 and 20 of
    // its neighbours.
    EXPECT_EQ(result->failed, std::vector<std::uint32_t>(ids.begin() + 50, ids.begin() + 100));
    EXPECT_EQ(result->rows.size(), 70U);
    EXPECT_TRUE(stored(1));
    // A failed chunk leaves no placeholder, unlike an id missing from a good reply: nothing was
    // learned about these ids, so they must not look freshly fetched.
    EXPECT_FALSE(stored(51));
    EXPECT_TRUE(stored(101));

    // Every status, 401 and 403 included, only fails its chunk.
    for (const unsigned status : {401U, 403U, 500U}) {
        steam_.reply(FakeSteam::kStoreItems, status, "{}");
        const auto failed = test_support::run_awaitable(metadata::refresh(*db_, web_, {200}));
        // The refresh itself still succeeds; the failure shows only in the list of failed ids.
        ASSERT_TRUE(failed) << status;
        EXPECT_EQ(failed->failed, std::vector<std::uint32_t>{200}) << status;
        EXPECT_TRUE(failed->rows.empty());
    }
}

// A database failure is handled differently from a failed request: it ends the refresh with an
// error instead of adding ids to `failed`, and item 1, accepted before the trigger refused item 2,
// is not kept.
TEST_F(MetadataStore, RefreshWriteFailureStoresNothing) {
    steam_.reply(FakeSteam::kStoreItems, 200, items_reply({item(1), item(2)}));
    db_test::exec(*db_,
                  "CREATE TRIGGER refuse BEFORE INSERT ON app_metadata WHEN NEW.app_id = 2 "
                  "BEGIN SELECT RAISE(ABORT, 'no'); END");
    const auto result = test_support::run_awaitable(metadata::refresh(*db_, web_, {1, 2}));
    ASSERT_FALSE(result);
    EXPECT_EQ(metadata::error_code(result.error()), "db_error");
    EXPECT_FALSE(stored(1));
}

// Art URLs as stored with the built-in asset host: only the Web API is pointed at the fake, and the stored
// URLs are never fetched.
TEST_F(MetadataStore, RefreshStoresArtUrlsOnTheBuiltInAssetHost) {
    // Captured by reference in the lookup below, so it has to live at least as long as that call.
    const std::string api = steam_.server().url();
    const auto endpoints =
        runtime::Endpoints::from([&api](const std::string& name) -> std::optional<std::string> {
            // Only this one variable is answered; an empty answer for the others leaves their
            // built-in addresses in place.
            if (name == runtime::override_variable(runtime::Endpoint::steam_api)) {
                return api;
            }
            return std::nullopt;
        });
    // Used instead of web_, whose endpoints come from the fake as a whole.
    const steam_api::Web web{http_, endpoints};
    steam_.reply(FakeSteam::kStoreItems, 200,
                 items_reply({item(10, R"(,"assets":{"asset_url_format":"steam/apps/10/${FILENAME}?t=5",)"
                                       R"("library_capsule":"capsule.jpg","header":"header.jpg"})")}));
    const auto result = test_support::run_awaitable(metadata::refresh(*db_, web, {10}));
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->failed.empty());
    const auto row = stored(10);
    ASSERT_TRUE(row);
    // The format is appended to the asset host's path and ${FILENAME} is replaced by the asset's
    // name; the ?t=5 after it stays.
    EXPECT_EQ(row->cover_url,
              "https://shared.akamai.steamstatic.com/store_item_assets/steam/apps/10/capsule.jpg?t=5");
    EXPECT_EQ(row->header_url,
              "https://shared.akamai.steamstatic.com/store_item_assets/steam/apps/10/header.jpg?t=5");
}

TEST_F(MetadataStore, PriceRefresh) {
    // 10: priced for US a minute ago (fresh); 20: cached metadata, never priced; 30: unknown to the cache.
    AppMetadata fresh = row(10, 5);
    // Age and region both count: the price is 60 seconds old and was fetched for the region asked
    // for first.
    fresh.price_cents = 999;
    fresh.price_fetched_at = kNow - 60;
    fresh.price_region = "US";
    put(fresh);
    AppMetadata meta = row(20, kNow);
    meta.cover_url = "c";
    meta.tag_ids = "[1]";
    put(meta);
    steam_.reply(FakeSteam::kStoreItems, 200,
                 items_reply({item(
                     20, R"(,"best_purchase_option":{"final_price_in_cents":"1999","discount_pct":10})")}));

    // 20 is asked for twice. The answer has it once, at its first place, while the request below
    // still carries both, and 10 is left out of the request because its price is fresh.
    auto rows = test_support::run_awaitable(metadata::refresh_prices(*db_, web_, {20, 10, 30, 20}, "US"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(ids_of(*rows), (std::vector<std::uint32_t>{20, 10, 30}));
    const auto requests = steam_.requests(FakeSteam::kStoreItems);
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(FakeSteam::requested_app_ids(requests[0]), (std::vector<std::uint32_t>{20, 30, 20}));
    const auto priced = stored(20);
    // The store sends the price as a string, "1999", and it is stored as a number.
    EXPECT_EQ(priced->price_cents, 1999);
    EXPECT_EQ(priced->discount_percent, 10);
    EXPECT_EQ(priced->price_currency, "USD");
    EXPECT_EQ(priced->price_region, "US");
    EXPECT_EQ(priced->price_fetched_at, kNow);
    EXPECT_EQ(priced->cover_url, "c");  // metadata fields untouched
    // The reply did not mention 30, yet a row is made for it, without a price. Its fetched_at of 0
    // keeps the metadata stale, so a price lookup does not hide that the metadata was never
    // fetched.
    const auto unknown = stored(30);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->price_cents, std::nullopt);
    EXPECT_EQ(unknown->discount_percent, std::nullopt);
    EXPECT_EQ(unknown->fetched_at, 0);
    EXPECT_EQ(stored(10)->price_fetched_at, kNow - 60);

    // Another region makes every price stale; its currency comes from the table, never from the store.
    auto german = test_support::run_awaitable(metadata::refresh_prices(*db_, web_, {10}, "DE"));
    ASSERT_TRUE(german);
    EXPECT_EQ((*german)[0].price_currency, "EUR");
    EXPECT_EQ((*german)[0].price_region, "DE");

    // A failed request keeps the rows as they were and still answers them.
    steam_.reply(FakeSteam::kStoreItems, 500, "");
    clock_.set_unix(kNow + 86400);
    auto failed = test_support::run_awaitable(metadata::refresh_prices(*db_, web_, {20, 40}, "US"));
    ASSERT_TRUE(failed);
    // 40 had no row, and a failed request makes none, so it is missing from the answer. Compare 30
    // above, where the request succeeded.
    ASSERT_EQ(ids_of(*failed), std::vector<std::uint32_t>{20});
    EXPECT_EQ((*failed)[0].price_fetched_at, kNow);
    EXPECT_FALSE(stored(40));
}

TEST_F(MetadataStore, PriceRegion) {
    morvaine_api::ApiKeyResult key{runtime::Secret("K3Y")};
    // Reads `key` through a reference on every call, so assigning to `key` further down changes
    // what later lookups see.
    const metadata::ApiKeyReader reader = [&]() -> boost::asio::awaitable<morvaine_api::ApiKeyResult> {
        co_return key;
    };
    const auto region = [&](metadata::RegionCache& cache) {
        return test_support::run_awaitable(metadata::price_region(*db_, web_, reader, cache));
    };
    // An empty country leaves the field out of the profile altogether.
    const auto summaries = [](const std::string& country) {
        return R"({"response":{"players":[{"steamid":"1","personaname":"p","avatarfull":"a",)"
               R"("communityvisibilitystate":3)" +
               (country.empty() ? std::string() : ",\"loccountrycode\":\"" + country + "\"") + "}]}}";
    };

    {  // No user: "US", and nothing is asked or remembered.
        metadata::RegionCache cache;
        EXPECT_EQ(region(cache), "US");
        EXPECT_FALSE(cache.get());
        EXPECT_EQ(steam_.count(FakeSteam::kPlayerSummaries), 0U);
    }
    // Stays in force for all the blocks below; each of them has its own RegionCache, but they
    // share the database, the clock and the fake.
    sign_in();
    {  // The profile's country, asked once a day.
        metadata::RegionCache cache;
        steam_.reply(FakeSteam::kPlayerSummaries, 200, summaries("GB"));
        EXPECT_EQ(region(cache), "GB");
        const auto request = steam_.requests(FakeSteam::kPlayerSummaries).at(0);
        EXPECT_EQ(request.param("steamids"), kUser);
        EXPECT_EQ(request.param("key"), "K3Y");
        // One second short of a day the remembered country still answers; at exactly 86400 seconds
        // the profile is asked again, and FR replaces GB.
        clock_.set_unix(kNow + 86399);
        EXPECT_EQ(region(cache), "GB");
        EXPECT_EQ(steam_.count(FakeSteam::kPlayerSummaries), 1U);
        clock_.set_unix(kNow + 86400);
        steam_.reply(FakeSteam::kPlayerSummaries, 200, summaries("FR"));
        EXPECT_EQ(region(cache), "FR");
        // Puts the shared clock back for the blocks that follow.
        clock_.set_unix(kNow);
    }
    {  // A lower-case country is no country, and that is remembered too.
        metadata::RegionCache cache;
        steam_.reply(FakeSteam::kPlayerSummaries, 200, summaries("gb"));
        // Earlier blocks have already made requests, so only the difference counts. Two calls add
        // one request: the second is answered from the remembered "no country".
        const auto before = steam_.count(FakeSteam::kPlayerSummaries);
        EXPECT_EQ(region(cache), "US");
        EXPECT_EQ(region(cache), "US");
        EXPECT_EQ(steam_.count(FakeSteam::kPlayerSummaries), before + 1);
    }
    {  // A failed lookup is not remembered.
        metadata::RegionCache cache;
        steam_.reply(FakeSteam::kPlayerSummaries, 403, "");
        EXPECT_EQ(region(cache), "US");
        EXPECT_FALSE(cache.get());
        // A reader that succeeds but holds no key. This too gives "US" without remembering it, so
        // a key added later takes effect at the next call.
        key = std::optional<runtime::Secret>{};
        EXPECT_EQ(region(cache), "US");
        EXPECT_FALSE(cache.get());
    }
    {  // The setting wins over everything.
        metadata::RegionCache cache;
        // A remembered GB differs from both the setting and the "US" default, so each result below
        // shows which source answered.
        cache.set({kNow, "GB"});
        ASSERT_TRUE(settings::set(*db_, "store_region", "DE", kNow));
        EXPECT_EQ(region(cache), "DE");
        ASSERT_TRUE(settings::set(*db_, "store_region", "de", kNow));  // not a region: ignored
        EXPECT_EQ(region(cache), "GB");
    }
}

TEST_F(MetadataStore, TagsFreshnessAndFallback) {
    const auto tags = [&] { return test_support::run_awaitable(metadata::store_tags(*db_, web_)); };
    // Writes the same time into the JSON and into the row's updated_at, as a real fetch does.
    const auto store_copy = [&](std::int64_t fetched_at, const std::string& list) {
        ASSERT_TRUE(settings::set(*db_, metadata::kTagNamesKey,
                                  "{\"fetched_at\":" + std::to_string(fetched_at) + ",\"tags\":" + list + "}",
                                  fetched_at));
    };
    const std::string good = R"({"response":{"tags":[{"tagid":19,"name":"Action"}]}})";
    const std::vector<metadata::StoreTag> action = {{19, "Action"}};

    // No copy: fetched and stored, with fetched_at equal to the row's updated_at.
    steam_.reply(FakeSteam::kTagList, 200, good);
    ASSERT_EQ(tags().value(), action);
    EXPECT_EQ(steam_.requests(FakeSteam::kTagList).at(0).param("language"), "english");
    EXPECT_EQ(db_test::rows(*db_, "SELECT value, updated_at FROM settings WHERE key = 'store_tag_names'"),
              (db_test::Rows{
                  {R"({"fetched_at":1700000000,"tags":[{"tagid":19,"name":"Action"}]})", "1700000000"}}));

    struct Case {
        const char* what;
        std::optional<std::int64_t> copy_age;  // none: no copy
        // Pairs such as [[1,"Old"]], not the objects a fetch stores; the reader has to accept this
        // form as well.
        std::string copy_list;
        FakeResponse reply;
        bool requested;
        std::string answer;  // tag names joined, or the error code
    };
    // A copy is good for 7 * 86400 = 604800 seconds, unless it is empty: then it is refetched at
    // any age. When the fetch fails or brings no tags, an existing copy is the answer, even an
    // empty one. Without a copy, an empty reply is a success with no tags, a bad status gives
    // steam_error and an unusable body network_error.
    const Case cases[] = {
        {"fresh copy", 604799, R"([[1,"Old"]])", {.status = 200, .body = good}, false, "Old"},
        {"week-old copy", 604800, R"([[1,"Old"]])", {.status = 200, .body = good}, true, "Action"},
        {"fresh empty copy", 10, "[]", {.status = 200, .body = good}, true, "Action"},
        {"stale copy, 500", 604800, R"([[1,"Old"]])", {.status = 500}, true, "Old"},
        {"stale copy, bad body", 604800, R"([[1,"Old"]])", {.status = 200, .body = "{"}, true, "Old"},
        {"stale copy, empty reply",
         604800,
         R"([[1,"Old"]])",
         {.status = 200, .body = R"({"response":{}})"},
         true,
         "Old"},
        {"empty copy, 500", 604800, "[]", {.status = 500}, true, ""},
        {"no copy, empty reply", std::nullopt, "", {.status = 200, .body = R"({"response":{}})"}, true, ""},
        {"no copy, 404", std::nullopt, "", {.status = 404}, true, "steam_error"},
        {"no copy, 401", std::nullopt, "", {.status = 401}, true, "steam_error"},
        {"no copy, bad body", std::nullopt, "", {.status = 200, .body = "[]"}, true, "network_error"},
        {"no copy, tag without name",
         std::nullopt,
         "",
         {.status = 200, .body = R"({"response":{"tags":[{"tagid":1}]}})"},
         true,
         "network_error"},
    };
    for (const auto& c : cases) {
        // Each case starts without a copy, so one that stored "Action" cannot feed the next.
        db_test::exec(*db_, "DELETE FROM settings WHERE key = 'store_tag_names'");
        if (c.copy_age) {
            store_copy(kNow - *c.copy_age, c.copy_list);
        }
        // Taken before the call and compared afterwards; with no copy it is an empty result, which
        // also shows that a failed fetch creates no row.
        const auto before = db_test::rows(*db_, "SELECT value FROM settings WHERE key = 'store_tag_names'");
        steam_.reply(FakeSteam::kTagList, c.reply);
        // The count runs on through all the cases, so each one looks only at what its own call
        // added.
        const auto count = steam_.count(FakeSteam::kTagList);
        const auto got = tags();
        EXPECT_EQ(steam_.count(FakeSteam::kTagList) - count, c.requested ? 1U : 0U) << c.what;
        std::string answer;
        if (got) {
            for (const auto& t : *got) {
                answer += t.name;
            }
        } else {
            answer = std::string(metadata::error_code(got.error()));
        }
        EXPECT_EQ(answer, c.answer) << c.what;
        if (answer != "Action") {  // only a good, non-empty fetch writes
            EXPECT_EQ(db_test::rows(*db_, "SELECT value FROM settings WHERE key = 'store_tag_names'"), before)
                << c.what;
        }
    }

    // A damaged copy counts as none.
    db_test::exec(*db_, "UPDATE settings SET value = 'not json' WHERE key = 'store_tag_names'");
    steam_.reply(FakeSteam::kTagList, 500, "");
    EXPECT_EQ(metadata::error_code(tags().error()), "steam_error");
}

}  // namespace
