/*
 * Serves app prices from stored rows and refetches the ones that are too old, lack a price or were
 * priced for another region. refresh_prices reads the rows into a working map, asks the store in
 * chunks, and puts each new price into both the map and a list to save. One write follows the last
 * chunk, and the answer is then taken out of the map. The small functions above it hold the rules
 * it applies: region to currency, freshness, the blank row and the price of an item.
 */
#include "metadata/prices.h"

#include <algorithm>

namespace metadata {
namespace {

// Both views point at string literals, so the currency handed out by currency_for_region stays
// valid for the whole run.
struct RegionCurrency {
    std::string_view region;
    std::string_view currency;
};

// "US" has no entry and gets its "USD" from the lookup's default.
constexpr RegionCurrency kCurrencies[] = {
    {"GB", "GBP"}, {"AT", "EUR"}, {"BE", "EUR"}, {"BG", "EUR"}, {"CY", "EUR"}, {"CZ", "EUR"}, {"DE", "EUR"},
    {"DK", "EUR"}, {"EE", "EUR"}, {"ES", "EUR"}, {"FI", "EUR"}, {"FR", "EUR"}, {"GR", "EUR"}, {"HR", "EUR"},
    {"HU", "EUR"}, {"IE", "EUR"}, {"IT", "EUR"}, {"LT", "EUR"}, {"LU", "EUR"}, {"LV", "EUR"}, {"MT", "EUR"},
    {"NL", "EUR"}, {"PT", "EUR"}, {"RO", "EUR"}, {"SE", "EUR"}, {"SI", "EUR"}, {"SK", "EUR"}, {"AD", "EUR"},
    {"MC", "EUR"}, {"SM", "EUR"}, {"VA", "EUR"}, {"ME", "EUR"}, {"XK", "EUR"}, {"PL", "PLN"}, {"NO", "NOK"},
    {"CH", "CHF"}, {"LI", "CHF"}, {"RU", "RUB"}, {"UA", "UAH"}, {"KZ", "KZT"}, {"BR", "BRL"}, {"MX", "MXN"},
    {"CA", "CAD"}, {"AU", "AUD"}, {"NZ", "NZD"}, {"CL", "CLP"}, {"PE", "PEN"}, {"CO", "COP"}, {"UY", "UYU"},
    {"CR", "CRC"}, {"JP", "JPY"}, {"KR", "KRW"}, {"CN", "CNY"}, {"IN", "INR"}, {"ID", "IDR"}, {"MY", "MYR"},
    {"PH", "PHP"}, {"SG", "SGD"}, {"TH", "THB"}, {"VN", "VND"}, {"HK", "HKD"}, {"TW", "TWD"}, {"SA", "SAR"},
    {"AE", "AED"}, {"IL", "ILS"}, {"KW", "KWD"}, {"QA", "QAR"}, {"ZA", "ZAR"},
};

// The first item that answers the id.
const StoreItem* item_for(const std::vector<StoreItem>& items, std::uint32_t id) {
    for (const auto& item : items) {
        if (item.appid == id) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

std::string_view currency_for_region(std::string_view region) {
    // The match is exact and case-sensitive: "GB" gives "GBP", while "gb" falls through to "USD".
    if (region.size() == 2) {
        for (const auto& [r, currency] : kCurrencies) {
            if (r == region) {
                return currency;
            }
        }
    }
    return "USD";
}

// An age of 86399 seconds is still fresh and 86400 is not. A row without cents is never fresh, so
// an app that yields no price is asked for again on each refresh.
bool price_is_fresh(const AppMetadata* row, std::string_view region, std::int64_t now) {
    return row != nullptr && row->price_fetched_at && now - *row->price_fetched_at <= kPriceFreshSeconds &&
           row->price_region.value_or(std::string(kFallbackRegion)) == region && row->price_cents.has_value();
}

AppMetadata empty_price_row(std::uint32_t app_id, std::string_view region, std::int64_t now) {
    AppMetadata row;
    row.app_id = app_id;
    row.price_region = std::string(region);
    row.price_currency = std::string(currency_for_region(region));
    row.price_fetched_at = now;
    // Only a price is being recorded, so the row's general fetch time stays 0 while
    // price_fetched_at gets the real time.
    row.fetched_at = 0;
    return row;
}

Price price_of(const StoreItem* item) {
    if (item == nullptr) {
        return {};
    }
    // Free is tested before the purchase option, so a free item is 0/0 even when it also carries
    // an option with a price.
    if (item->is_free.value_or(false)) {
        return Price{0, 0};
    }
    if (!item->best_purchase_option) {
        return {};
    }
    const BestPurchaseOption& option = *item->best_purchase_option;
    // The two fields fall back independently: a list price of 1999 with only a user discount of 10
    // gives 1999 and 10.
    return Price{
        option.user_final_price_in_cents ? option.user_final_price_in_cents : option.final_price_in_cents,
        option.user_discount_pct.value_or(option.discount_pct.value_or(0))};
}

boost::asio::awaitable<std::expected<std::vector<AppMetadata>, MetadataError>> refresh_prices(
    db::Db& db, const steam_api::Web& web, std::vector<std::uint32_t> ids, std::string region) {
    auto read = db::read_app_metadata(db, ids);
    if (!read) {
        co_return std::unexpected(MetadataError(std::move(read.error())));
    }
    auto working = index_rows(std::move(*read));
    // Read once, so the freshness test and the time stamped on new rows agree across all chunks.
    const std::int64_t now = db::unix_now(db.clock());
    std::vector<std::uint32_t> stale;
    for (const std::uint32_t id : ids) {
        const auto it = working.find(id);
        if (!price_is_fresh(it == working.end() ? nullptr : &it->second, region, now)) {
            stale.push_back(id);
        }
    }
    std::vector<AppMetadata> rows;
    for (std::size_t start = 0; start < stale.size(); start += kIdsPerRequest) {
        // The end is clamped for the last chunk: 120 stale ids go out as 50, 50 and 20.
        const std::size_t end = std::min(stale.size(), start + kIdsPerRequest);
        std::vector<std::uint32_t> chunk(stale.begin() + static_cast<std::ptrdiff_t>(start),
                                         stale.begin() + static_cast<std::ptrdiff_t>(end));
        auto items = co_await get_items(web, chunk, region, true);
        if (!items) {
            continue;  // the chunk keeps its old rows; the error is dropped
        }
        for (const std::uint32_t id : chunk) {
            // An id the reply leaves out gets a null item, so its cents and discount are cleared
            // while its price time still moves to now.
            const Price price = price_of(item_for(*items, id));
            const auto it = working.find(id);
            // Starting from the existing row keeps its non-price fields through the write.
            AppMetadata row = it != working.end() ? it->second : empty_price_row(id, region, now);
            row.price_cents = price.cents;
            row.discount_percent = price.discount;
            row.price_currency = std::string(currency_for_region(region));
            row.price_fetched_at = now;
            row.price_region = region;
            // The map takes a copy here because the next line moves the row away.
            working.insert_or_assign(id, row);
            rows.push_back(std::move(row));
        }
    }
    if (auto written = upsert_rows(db, rows); !written) {
        co_return std::unexpected(MetadataError(std::move(written.error())));
    }
    std::vector<AppMetadata> result;
    for (const std::uint32_t id : ids) {
        // extract removes the row from the map, so a repeated id finds nothing the second time:
        // ids 7, 9, 7 answer rows for 7 and 9.
        if (auto node = working.extract(id)) {
            result.push_back(std::move(node.mapped()));
        }
    }
    co_return result;
}

}  // namespace metadata
