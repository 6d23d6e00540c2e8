/*
 * Keeps the stored store-metadata rows up to date and writes them as JSON text. A caller first
 * asks which ids are stale, then passes ids to the refresh, which reads the old rows, fetches
 * items in chunks, builds a new row from each item and writes all the rows together at the end.
 * The old rows matter throughout, because prices are not taken from the items fetched here and
 * have to be carried over. The JSON writers at the end serve both the cached answer and the
 * refreshed one.
 */
#include "metadata/cache.h"

#include <algorithm>
#include <unordered_set>

#include "runtime/text/json.h"
#include "runtime/text/json_writer.h"

namespace metadata {
namespace {

// Room for one record's text: the member names and numbers take about 260 bytes besides the texts.
std::size_t record_bytes(const AppMetadata& r) {
    std::size_t bytes = 280;
    // The loop goes over pointers, so no text is copied just to be measured; an absent text adds
    // nothing.
    for (const auto* text : {&r.category_ids, &r.price_currency, &r.cover_url, &r.header_url, &r.tag_ids,
                             &r.hero_url, &r.price_region}) {
        bytes += *text ? (*text)->size() : 0;
    }
    return bytes;
}

// Compact JSON text, such as "[1,9]", or "[]" for an empty list. The library's exceptions end here
// and become error values, as callers expect.
std::expected<std::string, JsonError> id_list_text(const std::vector<std::uint32_t>& ids) {
    try {
        return nlohmann::json(ids).dump();
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(JsonError{e.what()});
    }
}

// Replaces every "${FILENAME}" of the format with the file name, left to right and without scanning the
// inserted text again, and puts the asset base in front.
std::string expand_asset(std::string_view asset_base, std::string_view format, std::string_view file) {
    std::string out(asset_base);
    std::size_t start = 0;
    while (true) {
        const auto at = format.find(kFilenamePlaceholder, start);
        if (at == std::string_view::npos) {
            out.append(format.substr(start));
            return out;
        }
        out.append(format.substr(start, at - start)).append(file);
        // Moves behind the placeholder in the format, not in the output. With base "B/", format
        // "a/${FILENAME}?t=1" and file "x.jpg" the result is "B/a/x.jpg?t=1".
        start = at + kFilenamePlaceholder.size();
    }
}

// Without a file name there is no URL at all, instead of one that leads nowhere.
std::optional<std::string> expand(std::string_view asset_base, const std::string& format,
                                  const std::optional<std::string>& file) {
    return file ? std::optional(expand_asset(asset_base, format, *file)) : std::nullopt;
}

// Copies the five price fields as a set, so that amount, currency, region and fetch time still
// belong together. With no earlier row they keep their defaults.
void keep_prices(AppMetadata& row, const AppMetadata* existing) {
    if (existing == nullptr) {
        return;
    }
    row.price_cents = existing->price_cents;
    row.price_currency = existing->price_currency;
    row.discount_percent = existing->discount_percent;
    row.price_fetched_at = existing->price_fetched_at;
    row.price_region = existing->price_region;
}

// A row for an id the store did not answer: fetched now so it is not asked again for 30 days, with
// multiplayer and categories unknown, everything else as it was.
AppMetadata placeholder_row(std::uint32_t id, std::int64_t now, const AppMetadata* existing) {
    // Starting from a copy keeps the old prices, tags and art; only the fields set below change.
    AppMetadata row = existing != nullptr ? *existing : AppMetadata{};
    row.app_id = id;
    row.fetched_at = now;
    row.is_multiplayer.reset();
    row.category_ids.reset();
    return row;
}

// The pointer leads into the map, so it holds only while that entry stays there. The refresh keeps
// its map const for this reason to hold.
const AppMetadata* find(const std::unordered_map<std::uint32_t, AppMetadata>& rows, std::uint32_t id) {
    const auto it = rows.find(id);
    return it == rows.end() ? nullptr : &it->second;
}

}  // namespace

// NOLINTNEXTLINE(performance-unnecessary-value-param): the rows are moved into the map, not read
std::unordered_map<std::uint32_t, AppMetadata> index_rows(std::vector<AppMetadata> rows) {
    std::unordered_map<std::uint32_t, AppMetadata> by_id;
    by_id.reserve(rows.size());
    for (auto& row : rows) {
        // When the id is already present, try_emplace leaves the map's row as it is and doesn't
        // move from the later one.
        by_id.try_emplace(row.app_id, std::move(row));
    }
    return by_id;
}

std::expected<CachedWithStale, db::DbError> cached_with_stale_ids(db::Db& db,
                                                                  std::span<const std::uint32_t> ids) {
    auto rows = db::read_app_metadata(db, ids);
    if (!rows) {
        return std::unexpected(std::move(rows.error()));
    }
    // One reading of the clock serves all rows, so they are judged against the same moment.
    const std::int64_t now = db::unix_now(db.clock());
    std::unordered_set<std::uint32_t> fresh;
    for (const auto& row : *rows) {
        // A row fetched 2,591,999 seconds ago is still fresh; one second more makes it stale. A
        // fetch time in the future gives a negative age, which passes.
        if (now - row.fetched_at <= kMetadataFreshSeconds) {
            fresh.insert(row.app_id);
        }
    }
    CachedWithStale out;
    // Walks the requested ids, not the rows: an id with no row at all is missing from the fresh
    // set too and so gets listed, and request order and duplicates are kept.
    for (const std::uint32_t id : ids) {
        if (!fresh.contains(id)) {
            out.needs_fetch.push_back(id);
        }
    }
    out.rows = std::move(*rows);
    return out;
}

std::expected<AppMetadata, JsonError> row_from_item(const StoreItem& item, std::int64_t now,
                                                    const AppMetadata* existing,
                                                    std::string_view asset_base) {
    AppMetadata row;
    row.app_id = item.appid;
    row.fetched_at = now;
    // The three category lists are merged into one. Player {9, 1}, feature {22} and controller
    // {22, 28} end up as "[1,9,22,28]", and 1 makes the game multiplayer.
    std::vector<std::uint32_t> categories = item.categories.supported_player_categoryids;
    categories.insert(categories.end(), item.categories.feature_categoryids.begin(),
                      item.categories.feature_categoryids.end());
    categories.insert(categories.end(), item.categories.controller_categoryids.begin(),
                      item.categories.controller_categoryids.end());
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    std::ranges::sort(categories);
    categories.erase(std::unique(categories.begin(), categories.end()), categories.end());
    // An item without categories gives false here, which is a known answer, unlike the unset value
    // in a placeholder row.
    row.is_multiplayer = std::ranges::any_of(categories, [](std::uint32_t c) {
        return std::ranges::find(kMultiplayerCategories, c) != std::end(kMultiplayerCategories);
    });
    auto category_text = id_list_text(categories);
    if (!category_text) {
        return std::unexpected(std::move(category_text.error()));
    }
    row.category_ids = std::move(*category_text);
    // Tags are written in the item's own order, neither sorted nor stripped of duplicates.
    auto tag_text = id_list_text(item.tagids);
    if (!tag_text) {
        return std::unexpected(std::move(tag_text.error()));
    }
    row.tag_ids = std::move(*tag_text);
    // The row was built from nothing, so without a URL format all three art links are empty, even
    // if the earlier row had them.
    if (item.assets && item.assets->asset_url_format) {
        const StoreAssets& a = *item.assets;
        const std::string& format = *a.asset_url_format;
        row.cover_url =
            expand(asset_base, format, a.library_capsule_2x ? a.library_capsule_2x : a.library_capsule);
        row.header_url = expand(asset_base, format, a.header);
        row.hero_url = expand(asset_base, format, a.library_hero);
    }
    // Needed because this row replaces the earlier one in the refresh and would otherwise carry no
    // prices.
    keep_prices(row, existing);
    return row;
}

boost::asio::awaitable<std::expected<RefreshResult, MetadataError>> refresh(db::Db& db,
                                                                            const steam_api::Web& web,
                                                                            std::vector<std::uint32_t> ids) {
    RefreshResult result;
    // Nothing to do, so neither the database nor the store is touched.
    if (ids.empty()) {
        co_return result;
    }
    // Read before any fetch, so each new row can take over what its earlier version knew.
    auto read = db::read_app_metadata(db, ids);
    if (!read) {
        co_return std::unexpected(MetadataError(std::move(read.error())));
    }
    const auto existing = index_rows(std::move(*read));
    const std::string asset_base = web.endpoints.url(runtime::Endpoint::steam_assets, "/store_item_assets/");
    // The last chunk may be shorter: with 50 per request, 120 ids are sent as 0-49, 50-99 and
    // 100-119.
    for (std::size_t start = 0; start < ids.size(); start += kIdsPerRequest) {
        const std::size_t end = std::min(ids.size(), start + kIdsPerRequest);
        std::vector<std::uint32_t> chunk(ids.begin() + static_cast<std::ptrdiff_t>(start),
                                         ids.begin() + static_cast<std::ptrdiff_t>(end));
        std::string country(kMetadataCountry);
        // The chunk is passed without a move because its ids are needed again after the await, for
        // the failed list and the placeholders.
        auto items = co_await get_items(web, chunk, std::move(country), false);
        if (!items) {
            // The chunk's error is dropped: its ids are reported as failed and the refresh goes on.
            result.failed.insert(result.failed.end(), chunk.begin(), chunk.end());
            continue;
        }
        // Read after the answer has arrived, so the rows carry the time of the answer and not that
        // of the start of a long refresh.
        const std::int64_t now = db::unix_now(db.clock());
        std::unordered_set<std::uint32_t> answered;
        for (const auto& item : *items) {
            answered.insert(item.appid);
        }
        // Only a chunk that was answered gets placeholders. A failed chunk adds no rows, so its
        // ids keep their old age and are still stale at the next check.
        for (const std::uint32_t id : chunk) {
            if (!answered.contains(id)) {
                result.failed.push_back(id);
                result.rows.push_back(placeholder_row(id, now, find(existing, id)));
            }
        }
        for (const auto& item : *items) {
            auto row = row_from_item(item, now, find(existing, item.appid), asset_base);
            // Ends the whole refresh before the write below, so rows from earlier chunks are not
            // stored either.
            if (!row) {
                co_return std::unexpected(MetadataError(std::move(row.error())));
            }
            result.rows.push_back(std::move(*row));
        }
    }
    // The rows written are the same ones returned, so the caller needs no second read.
    if (auto written = upsert_rows(db, result.rows); !written) {
        co_return std::unexpected(MetadataError(std::move(written.error())));
    }
    co_return result;
}

std::expected<void, db::DbError> upsert_rows(db::Db& db, std::span<const AppMetadata> rows) {
    return db::upsert_app_metadata(db, rows);
}

// Adds the record to a writer that is already in use, which lets a list of records go into one
// buffer. The order of the calls is the order of the members in the text.
void write_app_metadata(runtime::json::Writer& out, const AppMetadata& r) {
    out.begin_object();
    out.member("app_id", r.app_id);
    out.member("is_multiplayer", r.is_multiplayer);
    out.member("category_ids", r.category_ids);
    out.member("fetched_at", r.fetched_at);
    out.member("price_cents", r.price_cents);
    out.member("price_currency", r.price_currency);
    out.member("discount_percent", r.discount_percent);
    out.member("price_fetched_at", r.price_fetched_at);
    out.member("cover_url", r.cover_url);
    out.member("header_url", r.header_url);
    out.member("tag_ids", r.tag_ids);
    out.member("hero_url", r.hero_url);
    out.member("price_region", r.price_region);
    out.end_object();
}

std::string write_app_metadata(const AppMetadata& row) {
    runtime::json::Writer out(record_bytes(row));
    write_app_metadata(out, row);
    return std::move(out).take();
}

std::string write_entries(std::span<const AppMetadata> rows, std::string_view ids_key,
                          std::span<const std::uint32_t> ids) {
    // Each id takes up to 10 digits and a comma, hence 11; the 64 covers the brackets and fixed
    // names.
    std::size_t bytes = 64 + ids_key.size() + 11 * ids.size();
    for (const auto& row : rows) {
        bytes += record_bytes(row);
    }
    runtime::json::Writer out(bytes);
    out.begin_object();
    out.key("entries");
    out.begin_array();
    for (const auto& row : rows) {
        write_app_metadata(out, row);
    }
    out.end_array();
    // The caller names the second list, so one function yields both
    // {"entries":[...],"needs_fetch":[...]} and the same shape with "failed".
    out.key(ids_key);
    out.begin_array();
    for (const std::uint32_t id : ids) {
        out.number(id);
    }
    out.end_array();
    out.end_object();
    return std::move(out).take();
}

}  // namespace metadata
