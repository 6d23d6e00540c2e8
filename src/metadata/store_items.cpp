/*
 * Asks the store's item service about a set of apps and decodes the reply strictly. get_items
 * builds the request value, fetch_store_items sends it as one query parameter, and
 * decode_store_items turns the body into records. The decoders below it each check one JSON shape
 * and report failure by returning false or none, which travels up unchanged, so one bad record
 * rejects the whole reply. How missing and null members are treated differs from helper to helper,
 * and callers choose the helper by that difference.
 */
#include "metadata/store_items.h"

#include "runtime/text/decimal.h"
#include "runtime/text/json.h"
#include "steam_api/decode.h"

namespace metadata {
namespace {

using nlohmann::json;

// Members that a record reads; a repeat of any of them fails the reply.
const std::initializer_list<std::string_view> kListed = {"response",
                                                         "store_items",
                                                         "appid",
                                                         "best_purchase_option",
                                                         "is_free",
                                                         "categories",
                                                         "basic_info",
                                                         "assets",
                                                         "tagids",
                                                         "supported_player_categoryids",
                                                         "feature_categoryids",
                                                         "controller_categoryids",
                                                         "asset_url_format",
                                                         "library_capsule",
                                                         "library_capsule_2x",
                                                         "header",
                                                         "library_hero",
                                                         "short_description",
                                                         "developers",
                                                         "publishers",
                                                         "name",
                                                         "final_price_in_cents",
                                                         "user_final_price_in_cents",
                                                         "discount_pct",
                                                         "user_discount_pct"};

// The member, or null when absent.
const json* member(const json& object, std::string_view key) {
    // The pointer refers into the parsed document, so it must not outlive the root value held by
    // decode_store_items.
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A list of unsigned 32-bit ids: absent is empty; present must be an array of fitting integers.
bool id_list(const json& object, std::string_view key, std::vector<std::uint32_t>& out) {
    const json* list = member(object, key);
    if (list == nullptr) {
        return true;
    }
    // Null counts as present here, so a null list fails, unlike the null texts, prices and records
    // handled by the other helpers.
    if (!list->is_array()) {
        return false;
    }
    out.reserve(list->size());
    for (const json& element : *list) {
        // Ids are range-checked, not truncated: 4294967296, one above the 32-bit maximum, fails
        // the list.
        const auto id = runtime::json::as_integer<std::uint32_t>(element);
        if (!id) {
            return false;
        }
        out.push_back(*id);
    }
    return true;
}

// The value is copied out before the result is known, so on false the caller must discard the
// record.
bool optional_text(const json& object, std::string_view key, std::optional<std::string>& out) {
    const auto field = steam_api::decode::nullable_text(object, key);
    out = field.value;
    return field.ok;
}

// A price member: a JSON integer, a string holding a strict decimal integer, or null.
template <class T>
bool price_number(const json& object, std::string_view key, std::optional<T>& out) {
    const json* value = member(object, key);
    // Absent and null leave the output as it was, which is empty for the freshly made records
    // passed in here.
    if (value == nullptr || value->is_null()) {
        return true;
    }
    // The string "1999" and the integer 1999 both give 1999; "19.99" is not a decimal integer and
    // fails.
    if (value->is_string()) {
        out = runtime::parse_decimal<T>(value->get_ref<const std::string&>());
    } else {
        out = runtime::json::as_integer<T>(*value);
    }
    // Null has already returned above, so an empty value at this point can only mean that parsing
    // failed.
    return out.has_value();
}

// The chain stops at the first bad member and may leave the record partly filled. That is harmless
// because optional_record decodes into a local that it drops on failure.
bool decode_purchase(const json& value, BestPurchaseOption& out) {
    return value.is_object() && price_number(value, "final_price_in_cents", out.final_price_in_cents) &&
           price_number(value, "user_final_price_in_cents", out.user_final_price_in_cents) &&
           price_number(value, "discount_pct", out.discount_pct) &&
           price_number(value, "user_discount_pct", out.user_discount_pct);
}

// Null is not an object and so fails here; decode_item calls this directly, without
// optional_record, to keep that rule.
bool decode_categories(const json& value, StoreCategories& out) {
    return value.is_object() &&
           id_list(value, "supported_player_categoryids", out.supported_player_categoryids) &&
           id_list(value, "feature_categoryids", out.feature_categoryids) &&
           id_list(value, "controller_categoryids", out.controller_categoryids);
}

// Each text may be missing on its own, so a record with only a header still decodes and the other
// fields stay empty.
bool decode_assets(const json& value, StoreAssets& out) {
    return value.is_object() && optional_text(value, "asset_url_format", out.asset_url_format) &&
           optional_text(value, "library_capsule", out.library_capsule) &&
           optional_text(value, "library_capsule_2x", out.library_capsule_2x) &&
           optional_text(value, "header", out.header) &&
           optional_text(value, "library_hero", out.library_hero);
}

// Reduces a list of creator objects to their names, in reply order. An absent list is empty, but a
// null list, an entry that is not an object or an entry without a usable name fails.
bool creators(const json& object, std::string_view key, std::vector<std::string>& out) {
    const json* list = member(object, key);
    if (list == nullptr) {
        return true;
    }
    if (!list->is_array()) {
        return false;
    }
    for (const json& creator : *list) {
        if (!creator.is_object()) {
            return false;
        }
        auto name = steam_api::decode::text(creator, "name");
        if (!name.ok) {
            return false;
        }
        out.push_back(std::move(name.value));
    }
    return true;
}

// The description may be null, while the two creator lists may only be absent or arrays.
bool decode_basic_info(const json& value, BasicInfo& out) {
    return value.is_object() && optional_text(value, "short_description", out.short_description) &&
           creators(value, "developers", out.developers) && creators(value, "publishers", out.publishers);
}

// Decodes an optional record member: absent and null are none.
template <class T, class Decode>
bool optional_record(const json& object, std::string_view key, std::optional<T>& out, Decode decode) {
    const json* value = member(object, key);
    if (value == nullptr || value->is_null()) {
        return true;
    }
    // Decoding goes into a local, so the output is set only after the whole record has passed.
    T record;
    if (!decode(*value, record)) {
        return false;
    }
    out = std::move(record);
    return true;
}

// Only appid is required; the other members may be absent. A member that is present with the wrong
// shape still rejects the item.
std::optional<StoreItem> decode_item(const json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    StoreItem item;
    const auto appid = steam_api::decode::integer<std::uint32_t>(value, "appid");
    if (!appid.ok) {
        return std::nullopt;
    }
    item.appid = appid.value;
    // Three states are kept apart: true, false and none for absent or null. Numbers such as 0 or 1
    // are not accepted as booleans.
    if (const json* is_free = member(value, "is_free"); is_free != nullptr && !is_free->is_null()) {
        if (!is_free->is_boolean()) {
            return std::nullopt;
        }
        item.is_free = is_free->get<bool>();
    }
    // Categories may be absent, but when present they must be an object (null included).
    if (const json* categories = member(value, "categories");
        categories != nullptr && !decode_categories(*categories, item.categories)) {
        return std::nullopt;
    }
    if (!optional_record(value, "best_purchase_option", item.best_purchase_option, decode_purchase) ||
        !optional_record(value, "basic_info", item.basic_info, decode_basic_info) ||
        !optional_record(value, "assets", item.assets, decode_assets) ||
        !id_list(value, "tagids", item.tagids)) {
        return std::nullopt;
    }
    return item;
}

}  // namespace

// Ids 10 and 20 become "ids":[{"appid":10},{"appid":20}], beside the context and data_request
// objects. Duplicates are kept and the limit of ids per request is left to the caller.
json items_request(std::span<const std::uint32_t> ids, std::string_view country, bool price_mode) {
    json request;
    // Assigning an array up front makes an empty id list go out as [] instead of null.
    auto& list = request["ids"] = json::array();
    for (const std::uint32_t id : ids) {
        json entry;
        entry["appid"] = id;
        list.push_back(std::move(entry));
    }
    request["context"]["language"] = kRequestLanguage;
    request["context"]["country_code"] = country;
    request["context"]["steam_realm"] = kStoreRealm;
    auto& data = request["data_request"];
    data["include_categories"] = true;
    data["include_assets"] = true;
    data["include_tag_count"] = price_mode ? 0 : 20;
    data["include_basic_info"] = price_mode;
    data["include_all_purchase_options"] = price_mode;
    return request;
}

// None means the reply could not be trusted as a whole, while an empty vector means it decoded and
// held no items.
std::optional<std::vector<StoreItem>> decode_store_items(std::string_view body) {
    const auto root = steam_api::parse_reply(body, kListed);
    if (!root || !root->is_object()) {
        return std::nullopt;
    }
    const json* response = member(*root, "response");
    if (response == nullptr || !response->is_object()) {
        return std::nullopt;
    }
    std::vector<StoreItem> items;
    const json* list = member(*response, "store_items");
    // A response object without store_items is a valid empty answer; a missing response object is
    // a failure.
    if (list == nullptr) {
        return items;
    }
    if (!list->is_array()) {
        return std::nullopt;
    }
    items.reserve(list->size());
    for (const json& value : *list) {
        auto item = decode_item(value);
        // Skipping the record instead would make a decoding problem look like an app the store
        // does not know.
        if (!item) {
            return std::nullopt;
        }
        items.push_back(std::move(*item));
    }
    return items;
}

boost::asio::awaitable<std::expected<std::vector<StoreItem>, steam_api::SteamApiError>> fetch_store_items(
    const steam_api::Web& web, json input) {
    // nlohmann::json keeps object members sorted by key, which is the order the store request is sent in.
    const std::string text = runtime::json::dump(input);
    // The text and the query array are locals of the coroutine, so they stay alive while the
    // request is awaited.
    const runtime::url::QueryParam query[] = {{"input_json", text}};
    auto body = co_await steam_api::get(web, runtime::Endpoint::steam_api, kStoreItemsPath, query,
                                        steam_api::StatusRule::no_key);
    if (!body) {
        co_return std::unexpected(std::move(body.error()));
    }
    // A reply without a body goes through the same decoder as empty text, so it needs no branch of
    // its own.
    auto items = decode_store_items(body->value_or(""));
    if (!items) {
        // A body that does not decode is reported as a Steam error, so callers such as
        // refresh_prices handle one error type.
        co_return std::unexpected(steam_api::SteamApiError::http());
    }
    co_return std::move(*items);
}

// The ids and country are taken by value because a coroutine may outlive its caller's arguments.
// The request copies what it needs from them before the first suspension.
boost::asio::awaitable<std::expected<std::vector<StoreItem>, steam_api::SteamApiError>> get_items(
    const steam_api::Web& web, std::vector<std::uint32_t> ids, std::string country, bool price_mode) {
    json request = items_request(ids, country, price_mode);
    co_return co_await fetch_store_items(web, std::move(request));
}

}  // namespace metadata
