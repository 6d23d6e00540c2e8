#pragma once
// The store's item service (GetItems): the request value, the request itself, and the reply records. One
// request names up to 50 apps and the store answers one item per app it knows.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "steam_api/error.h"
#include "steam_api/web.h"

namespace metadata {

inline constexpr std::string_view kStoreItemsPath = "IStoreBrowseService/GetItems/v1/";
inline constexpr std::size_t kIdsPerRequest = 50;
inline constexpr std::string_view kRequestLanguage = "english";
inline constexpr std::string_view kMetadataCountry = "US";
inline constexpr int kStoreRealm = 1;

struct BestPurchaseOption {
    std::optional<std::int64_t> final_price_in_cents;
    std::optional<std::int64_t> user_final_price_in_cents;
    std::optional<std::int32_t> discount_pct;
    std::optional<std::int32_t> user_discount_pct;
};

struct StoreCategories {
    std::vector<std::uint32_t> supported_player_categoryids;
    std::vector<std::uint32_t> feature_categoryids;
    std::vector<std::uint32_t> controller_categoryids;
};

struct StoreAssets {
    std::optional<std::string> asset_url_format;  // holds "${FILENAME}" where a file name goes
    std::optional<std::string> library_capsule;
    std::optional<std::string> library_capsule_2x;
    std::optional<std::string> header;
    std::optional<std::string> library_hero;
};

struct BasicInfo {
    std::optional<std::string> short_description;
    std::vector<std::string> developers;  // the creators' names
    std::vector<std::string> publishers;
};

struct StoreItem {
    std::uint32_t appid = 0;
    std::optional<BestPurchaseOption> best_purchase_option;
    std::optional<bool> is_free;
    StoreCategories categories;
    std::optional<BasicInfo> basic_info;
    std::optional<StoreAssets> assets;
    std::vector<std::uint32_t> tagids;
};

// The request value: metadata mode asks for categories, assets and 20 tags; price mode adds purchase
// options and basic info and asks for no tags.
[[nodiscard]] nlohmann::json items_request(std::span<const std::uint32_t> ids, std::string_view country,
                                           bool price_mode);

// The reply's store_items in store order, or none when any record fails to decode: a missing appid, a
// repeated listed member, a list that is not an array, a number that does not fit, a price that is not
// an integer, an integer string or null, and so on.
[[nodiscard]] std::optional<std::vector<StoreItem>> decode_store_items(std::string_view body);

// Sends any request value to GetItems: the value's compact, key-sorted text as "input_json". No key is
// sent, so every status outside 2xx is a plain status error.
[[nodiscard]] boost::asio::awaitable<std::expected<std::vector<StoreItem>, steam_api::SteamApiError>>
fetch_store_items(const steam_api::Web& web, nlohmann::json input);

[[nodiscard]] boost::asio::awaitable<std::expected<std::vector<StoreItem>, steam_api::SteamApiError>>
get_items(const steam_api::Web& web, std::vector<std::uint32_t> ids, std::string country, bool price_mode);

}  // namespace metadata
