/*
 * Supplies the store's tag names from a copy kept in the settings, or from the store when that
 * copy is stale, empty or unreadable. store_tags drives the flow: read and decode the copy, fetch
 * if needed, then save a non-empty result together with its time. The store reply and the stored
 * copy share the same tag decoder, which accepts records as objects or as arrays by position.
 * Encoding writes the object form, which decode_cached_tag_names reads back.
 */
#include "metadata/tags.h"

#include "runtime/text/json.h"
#include "settings/store.h"
#include "steam_api/decode.h"

namespace metadata {
namespace {

using nlohmann::json;

// One list covers both the store reply and the stored copy, so a member newly read by either
// decoder belongs here too.
const std::initializer_list<std::string_view> kListed = {"response", "tags", "tagid", "name", "fetched_at"};

// The member of an object record, or the element at `index` of its array form. Null when missing.
const json* field(const json& record, std::string_view key, std::size_t index) {
    if (record.is_object()) {
        const auto it = record.find(key);
        return it == record.end() ? nullptr : &*it;
    }
    // Callers check the shape first: a JSON scalar reports size 1, and indexing it would throw.
    return index < record.size() ? &record[index] : nullptr;
}

// An array form must hold exactly the record's members.
bool is_record(const json& value, std::size_t members) {
    return value.is_object() || (value.is_array() && value.size() == members);
}

// {"tagid":5,"name":"x"} and [5,"x"] decode alike. Extra members are ignored in an object, but a
// third element fails the array form.
std::optional<StoreTag> decode_tag(const json& value) {
    if (!is_record(value, 2)) {
        return std::nullopt;
    }
    const json* id = field(value, "tagid", 0);
    const json* name = field(value, "name", 1);
    if (id == nullptr || name == nullptr || !name->is_string()) {
        return std::nullopt;
    }
    const auto tagid = runtime::json::as_integer<std::uint32_t>(*id);
    if (!tagid) {
        return std::nullopt;
    }
    return StoreTag{*tagid, name->get<std::string>()};
}

// One bad tag rejects the list, so a partly decoded list is never returned or stored.
std::optional<std::vector<StoreTag>> decode_tags(const json& list) {
    if (!list.is_array()) {
        return std::nullopt;
    }
    std::vector<StoreTag> tags;
    tags.reserve(list.size());
    for (const json& value : list) {
        auto tag = decode_tag(value);
        if (!tag) {
            return std::nullopt;
        }
        tags.push_back(std::move(*tag));
    }
    return tags;
}

// MetadataError has no settings alternative. A database cause is passed on as it is, and other
// refusals are wrapped as an I/O error so that they also count as database errors.
MetadataError settings_failure(const settings::SettingsError& error) {
    if (const db::DbError* cause = error.db()) {
        return MetadataError(*cause);
    }
    return MetadataError(db::DbError(db::IoError{"settings store refused " + std::string(kTagNamesKey)}));
}

}  // namespace

std::optional<std::vector<StoreTag>> decode_tag_list(std::string_view body) {
    const auto root = steam_api::parse_reply(body, kListed);
    if (!root || !is_record(*root, 1)) {
        return std::nullopt;
    }
    const json* inner = field(*root, "response", 0);
    // The inner record may leave out its list, in either form.
    if (inner == nullptr || !(inner->is_object() || (inner->is_array() && inner->size() <= 1))) {
        return std::nullopt;
    }
    const json* list = field(*inner, "tags", 0);
    // Both {"response":{}} and [[]] end here: the reply is well formed but lists no tags, which is
    // an empty result and not a failure.
    if (list == nullptr) {
        return std::vector<StoreTag>{};
    }
    return decode_tags(*list);
}

std::optional<CachedTagNames> decode_cached_tag_names(std::string_view text) {
    const auto root = steam_api::parse_reply(text, kListed);
    if (!root || !is_record(*root, 2)) {
        return std::nullopt;
    }
    // These positions define the array form of the copy: the time first, then the tags.
    const json* fetched_at = field(*root, "fetched_at", 0);
    const json* list = field(*root, "tags", 1);
    if (fetched_at == nullptr || list == nullptr) {
        return std::nullopt;
    }
    const auto time = runtime::json::as_integer<std::int64_t>(*fetched_at);
    auto tags = decode_tags(*list);
    if (!time || !tags) {
        return std::nullopt;
    }
    return CachedTagNames{*time, std::move(*tags)};
}

// The ordered type keeps insertion order, so tagid is written before name; the plain json type
// would sort name first.
nlohmann::ordered_json write_store_tags(const std::vector<StoreTag>& tags) {
    return runtime::json::array_of(tags, [](const auto& tag) {
        nlohmann::ordered_json o;
        o["tagid"] = tag.tagid;
        o["name"] = tag.name;
        return o;
    });
}

std::string encode_cached_tag_names(const CachedTagNames& copy) {
    nlohmann::ordered_json out;
    out["fetched_at"] = copy.fetched_at;
    out["tags"] = write_store_tags(copy.tags);
    return runtime::json::dump(out);
}

boost::asio::awaitable<std::expected<std::vector<StoreTag>, MetadataError>> store_tags(
    db::Db& db, const steam_api::Web& web) {
    auto stored = settings::get(db, kTagNamesKey);
    if (!stored) {
        co_return std::unexpected(settings_failure(stored.error()));
    }
    // A damaged copy counts as none and is overwritten by the next good fetch.
    std::optional<CachedTagNames> copy;
    if (*stored) {
        copy = decode_cached_tag_names(**stored);
    }
    // An age of 604799 seconds is still served and 604800 triggers a fetch. An empty copy is never
    // served at this point.
    if (copy && db::unix_now(db.clock()) - copy->fetched_at < kTagNamesFreshSeconds && !copy->tags.empty()) {
        co_return std::move(copy->tags);
    }

    const runtime::url::QueryParam query[] = {{"language", "english"}};
    auto body = co_await steam_api::get(web, runtime::Endpoint::steam_api, kTagListPath, query,
                                        steam_api::StatusRule::no_key);
    std::optional<std::vector<StoreTag>> fetched;
    std::optional<steam_api::SteamApiError> failure;
    // At most one of fetched and failure ends up set: a request error and an undecodable body both
    // fill failure, while an empty list fills only fetched.
    if (!body) {
        failure = body.error();
    } else if (fetched = decode_tag_list(body->value_or("")); !fetched) {
        failure = steam_api::SteamApiError::http();
    }

    if (fetched && !fetched->empty()) {
        // The clock is read again after the request, so the copy's age counts from the answer. The
        // same time goes into the copy and to the settings write.
        const std::int64_t now = db::unix_now(db.clock());
        CachedTagNames fresh{now, std::move(*fetched)};
        // The tags are returned only once they are stored; a failed write ends the call even if an
        // older copy exists.
        if (auto written = settings::set(db, kTagNamesKey, encode_cached_tag_names(fresh), now); !written) {
            co_return std::unexpected(settings_failure(written.error()));
        }
        co_return std::move(fresh.tags);
    }
    if (copy) {
        co_return std::move(copy->tags);  // any copy beats a failure or an empty list; nothing is written
    }
    if (failure) {
        co_return std::unexpected(MetadataError(std::move(*failure)));
    }
    // Reached only when the store answered with an empty list and there was no readable copy.
    co_return std::vector<StoreTag>{};
}

}  // namespace metadata
