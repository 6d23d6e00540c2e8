#include "metadata/commands.h"

#include "lib/service_inputs.h"
#include "metadata/about.h"
#include "metadata/cache.h"
#include "metadata/prices.h"
#include "metadata/region.h"
#include "metadata/tags.h"

namespace metadata {
namespace {

lib::Failure failure(const MetadataError& error) {
    return lib::module_failure(std::string(error_code(error)));
}

nlohmann::ordered_json entries_with(std::span<const AppMetadata> rows, std::string_view ids_key,
                                    std::span<const std::uint32_t> ids) {
    nlohmann::ordered_json out;
    out["entries"] = write_entries(rows);
    out[std::string(ids_key)] = write_ids(ids);
    return out;
}

}  // namespace

lib::Answer app_metadata_get(lib::Invocation& call) {
    const auto read = lib::inputs(call.state<db::Db>("db"), call.u32_list("appIds"));
    if (!read) {
        return std::unexpected(read.error());
    }
    const auto& [db, ids] = *read;
    const auto cached = cached_with_stale_ids(*db, ids);
    if (!cached) {
        return std::unexpected(failure(MetadataError(cached.error())));
    }
    return entries_with(cached->rows, "needs_fetch", cached->needs_fetch);
}

boost::asio::awaitable<lib::Answer> app_metadata_refresh(lib::Invocation call) {
    auto read = lib::inputs(call.state<db::Db>("db"), call.u32_list("appIds"), lib::steam_web(call));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [db, ids, web] = *read;
    auto result = co_await refresh(*db, *web, std::move(ids));
    if (!result) {
        co_return std::unexpected(failure(result.error()));
    }
    co_return lib::Answer(entries_with(result->rows, "failed", result->failed));
}

boost::asio::awaitable<lib::Answer> app_price_refresh(lib::Invocation call) {
    auto read = lib::inputs(call.state<db::Db>("db"), call.u32("appId"), lib::steam_web(call),
                            lib::api_key_reader(call));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [db, app_id, web, key] = *read;
    RegionCache* cache = call.services().region_cache;
    if (cache == nullptr) {
        co_return std::unexpected(
            lib::refusal(lib::texts::state_not_managed(call.command(), "region_cache")));
    }
    const ApiKeyReader reader = std::move(key);
    std::string region = co_await price_region(*db, *web, reader, *cache);
    std::vector<std::uint32_t> ids{app_id};
    auto rows = co_await refresh_prices(*db, *web, std::move(ids), region);
    if (!rows) {
        co_return std::unexpected(failure(rows.error()));
    }
    if (rows->empty()) {
        // Nothing cached and the store did not answer: a row that says so, not stored.
        co_return lib::Answer(write_app_metadata(empty_price_row(app_id, region, db::unix_now(db->clock()))));
    }
    co_return lib::Answer(write_app_metadata(rows->back()));
}

boost::asio::awaitable<lib::Answer> store_about_get(lib::Invocation call) {
    auto read = lib::inputs(call.u32("appId"), lib::steam_web(call));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [app_id, web] = *read;
    auto about = co_await store_about(*web, app_id);
    if (!about) {
        co_return std::unexpected(failure(MetadataError(std::move(about.error()))));
    }
    if (!*about) {
        co_return lib::Answer(nullptr);
    }
    co_return lib::Answer(to_json(**about));
}

boost::asio::awaitable<lib::Answer> store_tags_get(lib::Invocation call) {
    auto read = lib::inputs(call.state<db::Db>("db"), lib::steam_web(call));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [db, web] = *read;
    auto tags = co_await store_tags(*db, *web);
    if (!tags) {
        co_return std::unexpected(failure(tags.error()));
    }
    co_return lib::Answer(write_store_tags(*tags));
}

}  // namespace metadata
