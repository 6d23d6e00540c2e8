/*
 * Connects the page's metadata commands to the functions that do the work. A table of rows gives
 * each command its name, result type and arguments; a call then has its inputs read and checked,
 * runs the cache, price, about or tag function, and gets back JSON or a failure. Errors of the
 * work itself are reduced to a code on the way out, while input errors are passed on unchanged.
 * The only command that runs synchronously is the one that reads just the cache.
 */
#include "metadata/commands.h"

#include "metadata/about.h"
#include "metadata/cache.h"
#include "metadata/error.h"
#include "metadata/prices.h"
#include "metadata/region.h"
#include "metadata/tags.h"
#include "morvaine_api/api_key.h"
#include "runtime/command/invocation.h"
#include "steam_api/web.h"

namespace metadata {
namespace {

// Only the error's code goes into the failure; other details of the error are dropped here.
runtime::Failure failure(const MetadataError& error) {
    return runtime::module_failure(std::string(error_code(error)));
}

}  // namespace

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    using runtime::ArgType;
    using runtime::async_row;
    using runtime::Invocation;
    // Each lambda holds its own copy of deps, but that is a struct of references, so all copies
    // use the same web, key cache and region cache. The cached read needs none of them and is
    // listed directly.
    return {
        async_row("store_tags_get", "StoreTag[]", kModule, {},
                  [deps](Invocation call) { return store_tags_get(deps, std::move(call)); }),
        runtime::sync_row("app_metadata_get", "MetadataBundleResult", kModule,
                          {{"appIds", ArgType::u32_list}}, app_metadata_get),
        async_row("app_metadata_refresh", "unknown", kModule, {{"appIds", ArgType::u32_list}},
                  [deps](Invocation call) { return app_metadata_refresh(deps, std::move(call)); }),
        async_row("app_price_refresh", "AppMetadata", kModule, {{"appId", ArgType::u32}},
                  [deps](Invocation call) { return app_price_refresh(deps, std::move(call)); }),
        async_row("store_about_get", "StoreAbout | null", kModule, {{"appId", ArgType::u32}},
                  [deps](Invocation call) { return store_about_get(deps, std::move(call)); }),
    };
}

runtime::Answer app_metadata_get(runtime::Invocation& call) {
    // Both inputs are read before any work starts, so a bad argument ends the call without a
    // query.
    const auto read = runtime::inputs(call.state<db::Db>("db"), call.u32_list("appIds"));
    if (!read) {
        return std::unexpected(read.error());
    }
    const auto& [db, ids] = *read;
    const auto cached = cached_with_stale_ids(*db, ids);
    if (!cached) {
        return std::unexpected(failure(MetadataError(cached.error())));
    }
    return runtime::Reply::written(write_entries(cached->rows, "needs_fetch", cached->needs_fetch));
}

// Both parameters are taken by value so that they live in the coroutine's own frame across each
// co_await, after the lambda that started it has returned.
boost::asio::awaitable<runtime::Answer> app_metadata_refresh(Deps deps, runtime::Invocation call) {
    auto read = runtime::inputs(call.state<db::Db>("db"), call.u32_list("appIds"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    // Bound without const so that the id list can be moved into the refresh.
    auto& [db, ids] = *read;
    auto result = co_await refresh(*db, deps.web, std::move(ids));
    if (!result) {
        co_return std::unexpected(failure(result.error()));
    }
    co_return runtime::Answer(runtime::Reply::written(write_entries(result->rows, "failed", result->failed)));
}

boost::asio::awaitable<runtime::Answer> app_price_refresh(Deps deps, runtime::Invocation call) {
    auto read = runtime::inputs(call.state<db::Db>("db"), call.u32("appId"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    // The name db hides no namespace here: lookup before "::" ignores variables, so db::unix_now
    // still works further down.
    auto& [db, app_id] = *read;
    const ApiKeyReader reader = morvaine_api::api_key_source(deps.key_cache);
    // Settled before the prices, since the same region goes into the price request and into the
    // empty row below.
    std::string region = co_await price_region(*db, deps.web, reader, deps.region_cache);
    std::vector<std::uint32_t> ids{app_id};
    auto rows = co_await refresh_prices(*db, deps.web, std::move(ids), region);
    if (!rows) {
        co_return std::unexpected(failure(rows.error()));
    }
    if (rows->empty()) {
        // Nothing cached and the store did not answer: a row that says so, not stored.
        co_return runtime::Answer(runtime::Reply::written(
            write_app_metadata(empty_price_row(app_id, region, db::unix_now(db->clock())))));
    }
    // One id was asked for, and the check above makes sure that back() has a row to return.
    co_return runtime::Answer(runtime::Reply::written(write_app_metadata(rows->back())));
}

boost::asio::awaitable<runtime::Answer> store_about_get(Deps deps, runtime::Invocation call) {
    const auto app_id = call.u32("appId");
    if (!app_id) {
        co_return std::unexpected(app_id.error());
    }
    auto about = co_await store_about(deps.web, *app_id);
    if (!about) {
        co_return std::unexpected(failure(MetadataError(std::move(about.error()))));
    }
    // The store gave no item for the id, which is a successful answer of null and not a failure.
    if (!*about) {
        co_return runtime::Answer(nullptr);
    }
    // The first star opens the expected, the second the optional; both were checked above.
    co_return runtime::Answer(to_json(**about));
}

boost::asio::awaitable<runtime::Answer> store_tags_get(Deps deps, runtime::Invocation call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(db.error());
    }
    // The first star opens the checked result, the second follows the pointer to the database it
    // holds.
    auto tags = co_await store_tags(**db, deps.web);
    if (!tags) {
        co_return std::unexpected(failure(tags.error()));
    }
    co_return runtime::Answer(write_store_tags(*tags));
}

}  // namespace metadata
