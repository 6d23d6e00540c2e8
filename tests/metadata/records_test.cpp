// Pure pieces of the store metadata: the request text, the reply decoder, the row rule, prices, the
// currency table and the about-text cleaner.
#include <gtest/gtest.h>

#include "metadata/about.h"
#include "metadata/cache.h"
#include "metadata/prices.h"
#include "metadata/tags.h"
#include "runtime/text/json.h"

namespace {

using metadata::AppMetadata;
using metadata::StoreItem;

// Wraps one item in the reply's envelope and decodes it, so a test can state just the item. A
// refused reply and a reply with any count but one both give nullopt, which lets tests read "no
// item" as a refusal.
std::optional<StoreItem> one_item(const std::string& item_json) {
    auto items = metadata::decode_store_items(R"({"response":{"store_items":[)" + item_json + "]}}");
    if (!items || items->size() != 1) {
        return std::nullopt;
    }
    return (*items)[0];
}

TEST(StoreRequest, TextIsCompactAndKeySorted) {
    // The flag switches three members together: false asks for 20 tags without basic info or
    // purchase options, true asks for both of those and 0 tags. Assets and categories are
    // requested either way. The comparison is on exact text, so a changed key order fails as well.
    const std::uint32_t ids[] = {10, 20};
    EXPECT_EQ(runtime::json::dump(metadata::items_request(ids, "US", false)),
              R"({"context":{"country_code":"US","language":"english","steam_realm":1},)"
              R"("data_request":{"include_all_purchase_options":false,"include_assets":true,)"
              R"("include_basic_info":false,"include_categories":true,"include_tag_count":20},)"
              R"("ids":[{"appid":10},{"appid":20}]})");
    const std::uint32_t one[] = {7};
    EXPECT_EQ(runtime::json::dump(metadata::items_request(one, "DE", true)),
              R"({"context":{"country_code":"DE","language":"english","steam_realm":1},)"
              R"("data_request":{"include_all_purchase_options":true,"include_assets":true,)"
              R"("include_basic_info":true,"include_categories":true,"include_tag_count":0},)"
              R"("ids":[{"appid":7}]})");
    // The about request takes no region: it is sent with country US and asks for basic info alone.
    EXPECT_EQ(runtime::json::dump(metadata::about_request(440)),
              R"({"context":{"country_code":"US","language":"english","steam_realm":1},)"
              R"("data_request":{"include_basic_info":true},"ids":[{"appid":440}]})");
}

TEST(StoreReplyDecode, Table) {
    struct Case {
        const char* body;
        bool ok;
    };
    // An absent store_items is an empty answer, but a null one is refused. An appid must be
    // present and a non-negative integer, so -1 and 1.0 both fail. A repeated known key is refused
    // while a repeated unknown key is skipped. Null is accepted for assets, basic_info and
    // is_free, but not for categories or a developer's name. The tag id 4294967296 is 2^32, one
    // more than 32 unsigned bits hold. One bad item fails the whole reply.
    const Case cases[] = {
        {R"({"response":{}})", true},
        {R"({"response":{"store_items":[]}})", true},
        {R"({})", false},
        {R"({"response":{"store_items":null}})", false},
        {R"({"response":{"store_items":[{"name":"x"}]}})", false},  // no appid
        {R"({"response":{"store_items":[{"appid":-1}]}})", false},
        {R"({"response":{"store_items":[{"appid":1.0}]}})", false},
        {R"({"response":{"store_items":[{"appid":1,"appid":2}]}})", false},
        {R"({"response":{"store_items":[{"appid":1,"unknown":1,"unknown":2}]}})", true},
        {R"({"response":{"store_items":[{"appid":1,"categories":null}]}})", false},
        {R"({"response":{"store_items":[{"appid":1,"categories":{"feature_categoryids":null}}]}})", false},
        {R"({"response":{"store_items":[{"appid":1,"tagids":[4294967296]}]}})", false},
        {R"({"response":{"store_items":[{"appid":1,"assets":null,"basic_info":null,"is_free":null}]}})",
         true},
        {R"({"response":{"store_items":[{"appid":1,"basic_info":{"developers":[{"name":null}]}}]}})", false},
        {R"({"response":{"store_items":[{"appid":1,"is_free":"true"}]}})", false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(metadata::decode_store_items(c.body).has_value(), c.ok) << c.body;
    }
}

TEST(StoreReplyDecode, PurchaseOptionNumbers) {
    struct Case {
        const char* value;
        std::optional<std::int64_t> price;  // none: the whole reply fails
        // Tells apart the two cases that leave `price` empty: null decodes to an item without a
        // price, while "19.99" yields no item at all.
        bool ok;
    };
    // A price may be a JSON integer or a string holding one, with an optional sign. Fractions are
    // refused even when whole, as 1999.0 shows, and so are an empty string and a leading space.
    // 9223372036854775808 is 2^63, one above the signed 64-bit maximum.
    const Case cases[] = {
        {"1999", 1999, true},  {R"("1999")", 1999, true},    {R"("+1999")", 1999, true},
        {R"("-5")", -5, true}, {"null", std::nullopt, true}, {R"("19.99")", {}, false},
        {"19.99", {}, false},  {"1999.0", {}, false},        {"true", {}, false},
        {R"("")", {}, false},  {R"(" 1")", {}, false},       {"9223372036854775808", {}, false},
    };
    for (const auto& c : cases) {
        // The value is spliced in as raw JSON, so the table's own quotes decide whether the
        // decoder sees a number or a string.
        const auto item = one_item(
            std::string(R"({"appid":1,"best_purchase_option":{"final_price_in_cents":)") + c.value + "}}");
        // Must be an ASSERT: the next lines dereference the item, which would be undefined if it
        // were empty.
        ASSERT_EQ(item.has_value(), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(item->best_purchase_option->final_price_in_cents, c.price) << c.value;
        }
    }
    // The discount members are 32-bit.
    EXPECT_FALSE(one_item(R"({"appid":1,"best_purchase_option":{"discount_pct":2147483648}})"));
    // Both numbers are 2^31, one above the signed 32-bit maximum, and quoting the value does not
    // lift the limit.
    EXPECT_FALSE(one_item(R"({"appid":1,"best_purchase_option":{"user_discount_pct":"2147483648"}})"));
}

TEST(ItemRule, CategoriesTagsAndArt) {
    const std::string base = "https://assets.example/store_item_assets/";
    // Stands for the row already stored. Its price fields must come through the refresh unchanged,
    // so each gets a value that the items below do not supply.
    AppMetadata priced;
    priced.app_id = 1;
    priced.price_cents = 999;
    priced.price_currency = "EUR";
    priced.discount_percent = 10;
    priced.price_fetched_at = 5;
    priced.price_region = "DE";
    // Art is not carried over like the price: the first case has no assets and expects an empty
    // cover, so "old" must be gone.
    priced.cover_url = "old";

    struct Case {
        const char* item;
        std::optional<bool> multiplayer;
        const char* categories;
        const char* tags;
        std::optional<std::string> cover, header, hero;
    };
    // The three category lists are merged, sorted and stripped of duplicates: [2,1], [1] and [22]
    // give [1,2,22]. Tags keep their order and repeats, as in [492,19,492]. An item without
    // categories is stored as not multiplayer and "[]", not as null. For art, library_capsule_2x
    // wins over library_capsule, and without asset_url_format there is no URL. Each placeholder in
    // the format is replaced once, and inserted text is not scanned again, so a hero file named
    // `${FILENAME}` leaves that text in the URL.
    const Case cases[] = {
        {R"({"appid":1})", false, "[]", "[]", {}, {}, {}},
        {R"({"appid":1,"categories":{"supported_player_categoryids":[2,1],"feature_categoryids":[1],)"
         R"("controller_categoryids":[22]},"tagids":[492,19,492]})",
         true,
         "[1,2,22]",
         "[492,19,492]",
         {},
         {},
         {}},
        {R"({"appid":1,"categories":{"feature_categoryids":[2,22,28]}})",
         false,
         "[2,22,28]",
         "[]",
         {},
         {},
         {}},
        {R"({"appid":1,"categories":{"controller_categoryids":[49]}})", true, "[49]", "[]", {}, {}, {}},
        {R"({"appid":1,"assets":{"asset_url_format":"a/${FILENAME}/${FILENAME}?t=1","library_capsule":"c.jpg",)"
         R"("library_capsule_2x":"c2.jpg","header":"h.jpg","library_hero":"${FILENAME}"}})",
         false, "[]", "[]", base + "a/c2.jpg/c2.jpg?t=1", base + "a/h.jpg/h.jpg?t=1",
         base + "a/${FILENAME}/${FILENAME}?t=1"},
        {R"({"appid":1,"assets":{"asset_url_format":"x/${FILENAME}","library_capsule":"c.jpg"}})",
         false,
         "[]",
         "[]",
         base + "x/c.jpg",
         {},
         {}},
        {R"({"appid":1,"assets":{"library_capsule":"c.jpg","header":"h.jpg"}})",
         false,
         "[]",
         "[]",
         {},
         {},
         {}},
    };
    for (const auto& c : cases) {
        const auto item = one_item(c.item);
        ASSERT_TRUE(item) << c.item;
        const auto row = metadata::row_from_item(*item, 1234, &priced, base);
        ASSERT_TRUE(row) << c.item;
        EXPECT_EQ(row->is_multiplayer, c.multiplayer) << c.item;
        EXPECT_EQ(row->category_ids, c.categories) << c.item;
        EXPECT_EQ(row->tag_ids, c.tags) << c.item;
        EXPECT_EQ(row->cover_url, c.cover) << c.item;
        EXPECT_EQ(row->header_url, c.header) << c.item;
        EXPECT_EQ(row->hero_url, c.hero) << c.item;
        // The row takes its fetch time from the argument, while price_fetched_at stays at the
        // stored row's 5 below.
        EXPECT_EQ(row->fetched_at, 1234);
        // A metadata refresh never changes a price.
        EXPECT_EQ(row->price_cents, 999);
        EXPECT_EQ(row->price_currency, "EUR");
        EXPECT_EQ(row->discount_percent, 10);
        EXPECT_EQ(row->price_fetched_at, 5);
        EXPECT_EQ(row->price_region, "DE");
    }
}

TEST(AppMetadataJson, KeysInFieldOrderAndNulls) {
    // Records that a price was looked up and none was found: the currency follows from region DE,
    // and the time and region are set, but price_cents is null. fetched_at stays 0, since only the
    // price side was asked. All thirteen keys are written, with null for empty fields.
    const auto priced_only = metadata::empty_price_row(10, "DE", 1700000000);
    EXPECT_EQ(
        metadata::write_app_metadata(priced_only),
        R"({"app_id":10,"is_multiplayer":null,"category_ids":null,"fetched_at":0,"price_cents":null,)"
        R"("price_currency":"EUR","discount_percent":null,"price_fetched_at":1700000000,"cover_url":null,)"
        R"("header_url":null,"tag_ids":null,"hero_url":null,"price_region":"DE"})");
    // The values are positional, so they must follow the struct's field order; swapping two string
    // members there would shift them here without a compile error. The id lists are strings that
    // hold JSON text, so they are written in quotes.
    AppMetadata full{7, false, "[2]", 3, 1999, "USD", 15, 4, "c", "h", "[19]", "e", "US"};
    EXPECT_EQ(metadata::write_app_metadata(full),
              R"({"app_id":7,"is_multiplayer":false,"category_ids":"[2]","fetched_at":3,"price_cents":1999,)"
              R"("price_currency":"USD","discount_percent":15,"price_fetched_at":4,"cover_url":"c",)"
              R"("header_url":"h","tag_ids":"[19]","hero_url":"e","price_region":"US"})");
}

TEST(Prices, CurrencyTable) {
    // Only exact upper-case two-letter codes match: "gb" and "USA" fall back to USD, as do the
    // empty and the unknown region. LI shares CHF with CH.
    const std::pair<const char*, const char*> cases[] = {
        {"", "USD"},   {"USA", "USD"}, {"ZZ", "USD"}, {"ZA", "ZAR"}, {"LI", "CHF"},
        {"CH", "CHF"}, {"GB", "GBP"},  {"gb", "USD"}, {"DE", "EUR"}, {"XK", "EUR"},
        {"JP", "JPY"}, {"QA", "QAR"},  {"US", "USD"}, {"PL", "PLN"},
    };
    for (const auto& [region, currency] : cases) {
        EXPECT_EQ(metadata::currency_for_region(region), currency) << region;
    }
}

TEST(Prices, Freshness) {
    constexpr std::int64_t kNow = 1'700'000'000;
    // Builds a row with just the three values the freshness rule is tested on; the id is fixed.
    const auto row = [](std::optional<std::int64_t> fetched, std::optional<std::string> region,
                        std::optional<std::int64_t> cents) {
        AppMetadata r;
        r.app_id = 1;
        r.price_fetched_at = fetched;
        r.price_region = std::move(region);
        r.price_cents = cents;
        return r;
    };
    struct Case {
        AppMetadata row;
        const char* region;
        bool fresh;
    };
    // A price lasts one day of 86400 seconds: at an age of 86399 it is fresh, at 86400 it is not.
    // A fetch time ahead of the clock counts as fresh. A row without a region matches US but not
    // DE, and a row without a price or a fetch time is stale whatever its region.
    const Case cases[] = {
        {row(kNow - 600, "US", 1999), "US", true},
        {row(kNow - 600, "US", 1999), "GB", false},
        {row(kNow - 86399, "US", 1999), "US", true},
        {row(kNow - 86400, "US", 1999), "US", false},
        {row(kNow + 1000, "US", 1999), "US", true},
        {row(kNow - 600, std::nullopt, 1999), "US", true},
        {row(kNow - 600, std::nullopt, 1999), "DE", false},
        {row(kNow - 600, "US", std::nullopt), "US", false},
        {row(std::nullopt, "US", 1999), "US", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(metadata::price_is_fresh(&c.row, c.region, kNow), c.fresh)
            << c.row.price_fetched_at.value_or(-1) << " " << c.region;
    }
    // A null pointer stands for no stored row, which counts as stale.
    EXPECT_FALSE(metadata::price_is_fresh(nullptr, "US", kNow));
}

TEST(Prices, Selection) {
    struct Case {
        const char* item;
        std::optional<std::int64_t> cents;
        std::optional<std::int32_t> discount;
    };
    // A free item costs 0 with discount 0 even when an option says 1999. The user's own figures
    // win over the general ones: 1499 over 1999, and 30 over 25. An option that names no discount
    // gives 0, while an item without any option leaves the discount empty, so zero and unknown
    // stay distinct.
    const Case cases[] = {
        {R"({"appid":1,"is_free":true,"best_purchase_option":{"final_price_in_cents":1999}})", 0, 0},
        {R"({"appid":1,"is_free":false,"best_purchase_option":{"final_price_in_cents":1999,)"
         R"("user_final_price_in_cents":1499}})",
         1499, 0},
        {R"({"appid":1,"best_purchase_option":{"discount_pct":25}})", std::nullopt, 25},
        {R"({"appid":1,"best_purchase_option":{"discount_pct":25,"user_discount_pct":30}})", std::nullopt,
         30},
        {R"({"appid":1,"best_purchase_option":{}})", std::nullopt, 0},
        {R"({"appid":1})", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto item = one_item(c.item);
        ASSERT_TRUE(item) << c.item;
        const auto price = metadata::price_of(&*item);
        EXPECT_EQ(price.cents, c.cents) << c.item;
        EXPECT_EQ(price.discount, c.discount) << c.item;
    }
    // A null item leaves both values empty, the same answer as for an item without a purchase
    // option.
    const auto none = metadata::price_of(nullptr);
    EXPECT_EQ(none.cents, std::nullopt);
    EXPECT_EQ(none.discount, std::nullopt);
}

TEST(AboutText, CleaningTable) {
    // Numeric references take decimal or hex, with x in either case and an optional plus, but not
    // a minus. 0x110000 is past the last Unicode code point and 0xD800 is a surrogate, so both
    // stay as written. Names are case-sensitive, hence `&AMP;` stays. Decoding is a single pass:
    // `&amp;lt;` becomes `&lt;` and not `<`. An ampersand that starts no reference is kept and
    // scanning resumes right after it, so `&&amp;` gives `&&`. The explicit length in the last
    // case keeps the zero byte, which would otherwise end the string.
    const std::pair<std::string, std::string> cases[] = {
        {"Fish &amp; Chips", "Fish & Chips"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"&#+65;&#x+42;", "AB"},
        {"&lt;b&gt; &quot;q&quot; &apos;a&apos;", "<b> \"q\" 'a'"},
        {"&nbsp;", "\u00A0"},
        {"&#x1F600;", "\U0001F600"},
        {"&#x110000;", "&#x110000;"},
        {"&#xD800;", "&#xD800;"},
        {"&#-65;", "&#-65;"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&copy;", "&copy;"},
        {"&AMP;", "&AMP;"},
        {"&amp no semicolon", "&amp no semicolon"},
        {"&verylongname;", "&verylongname;"},
        {"&#00000065;", "A"},              // a nine-byte name
        {"&#000000065;", "&#000000065;"},  // ten bytes: left alone
        {"&&amp;", "&&"},
        {"&amp;lt;", "&lt;"},
        {"<b>kept</b>", "<b>kept</b>"},
        {"tail &", "tail &"},
        {std::string("&#0;"), std::string("\0", 1)},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(metadata::clean_about_text(in), out) << in;
    }
}

TEST(AboutText, AnswerFromItems) {
    // Runs decoding, selection by id and writing in one go, and gives the text "null" when there
    // is no answer. EXPECT_TRUE does not return, so value_or supplies an empty list after a failed
    // decode.
    const auto about = [](const char* items, std::uint32_t id) {
        auto decoded =
            metadata::decode_store_items(std::string(R"({"response":{"store_items":)") + items + "}}");
        EXPECT_TRUE(decoded) << items;
        const auto answer = metadata::about_from_items(decoded.value_or(std::vector<StoreItem>{}), id);
        return answer ? runtime::json::dump(metadata::to_json(*answer)) : std::string("null");
    };
    EXPECT_EQ(about("[]", 10), "null");
    EXPECT_EQ(about(R"([{"appid":11}])", 10), "null");
    // A matching item without basic info still gives an answer, with a null description and empty
    // lists; only a missing id gives none.
    EXPECT_EQ(about(R"([{"appid":10}])", 10), R"({"description":null,"developers":[],"publishers":[]})");
    // The JSON escape is already a real no-break space when the text is trimmed, so nothing
    // remains and the description becomes null.
    EXPECT_EQ(about(R"([{"appid":10,"basic_info":{"short_description":" \u00a0\t "}}])", 10),
              R"({"description":null,"developers":[],"publishers":[]})");
    // Trimming comes before the entities are decoded: `&nbsp;` is still plain letters at that
    // point, survives, and then turns into a no-break space. Decoding first would give null here.
    EXPECT_EQ(about(R"([{"appid":10,"basic_info":{"short_description":"  &nbsp;  "}}])", 10),
              "{\"description\":\"\u00A0\",\"developers\":[],\"publishers\":[]}");
    // The description is trimmed, but developer names are only decoded, so " A & B " keeps its
    // outer spaces.
    EXPECT_EQ(about(R"([{"appid":10,"basic_info":{"short_description":"  Fish &amp; Chips  ",)"
                    R"("developers":[{"name":" A &amp; B "}],"publishers":[{"name":"P"},{"name":"Q"}]}}])",
                    10),
              R"({"description":"Fish & Chips","developers":[" A & B "],"publishers":["P","Q"]})");
}

TEST(StoreTags, RecordForms) {
    using metadata::StoreTag;
    const std::vector<StoreTag> two = {{19, "Action"}, {492, "Indie"}};
    // The second tag has its keys swapped, so the order of keys in an object must not matter.
    EXPECT_EQ(metadata::decode_tag_list(R"({"response":{"tags":[{"tagid":19,"name":"Action"},)"
                                        R"({"name":"Indie","tagid":492}]}})"),
              two);
    // Records may also come as arrays of their fields in order. From the outside in, the brackets
    // are the reply, its response, the tag list and one tag as id and name.
    EXPECT_EQ(metadata::decode_tag_list(R"([[[[19,"Action"],[492,"Indie"]]]])"), two);
    // A response without tags, in object or array form, is an empty list and not a failure.
    EXPECT_EQ(metadata::decode_tag_list(R"({"response":{}})"), std::vector<StoreTag>{});
    EXPECT_EQ(metadata::decode_tag_list(R"({"response":[]})"), std::vector<StoreTag>{});
    // Refused are a missing response, a tag without a name in either form, a repeated name, a
    // negative id and null in place of the list.
    for (const char* bad : {R"({})", R"({"response":{"tags":[{"tagid":1}]}})",
                            R"({"response":{"tags":[{"tagid":1,"name":"a","name":"b"}]}})",
                            R"({"response":{"tags":[{"tagid":-1,"name":"a"}]}})",
                            R"({"response":{"tags":[[1]]}})", R"({"response":{"tags":null}})"}) {
        EXPECT_FALSE(metadata::decode_tag_list(bad)) << bad;
    }
    // The cached copy is checked in both directions: its text must match byte for byte, and
    // reading that text must give back the same time and tags.
    const metadata::CachedTagNames copy{1700000000, two};
    const std::string text = metadata::encode_cached_tag_names(copy);
    EXPECT_EQ(
        text,
        R"({"fetched_at":1700000000,"tags":[{"tagid":19,"name":"Action"},{"tagid":492,"name":"Indie"}]})");
    const auto back = metadata::decode_cached_tag_names(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fetched_at, 1700000000);
    EXPECT_EQ(back->tags, two);
    // The cached copy may be in array form too: 5 is the fetch time and the inner list holds one
    // tag. Without fetched_at, as in the next line, it is refused.
    EXPECT_TRUE(metadata::decode_cached_tag_names(R"([5,[[1,"a"]]])"));
    EXPECT_FALSE(metadata::decode_cached_tag_names(R"({"tags":[]})"));
    EXPECT_FALSE(metadata::decode_cached_tag_names("not json"));
}

}  // namespace
