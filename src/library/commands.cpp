/*
 * Connects the command table to the library code. One row answers through a coroutine, since it
 * may have to wait for Steam, and the other answers synchronously from the database alone. Both
 * handlers fetch the database from the invocation, call a reader and turn its result into JSON.
 * Input errors pass through unchanged, while a reader's error is reduced to a short code under the
 * module name.
 */
#include "library/commands.h"

#include "library/error.h"
#include "library/first_seen.h"
#include "library/signed_in.h"
#include "morvaine_api/api_key.h"
#include "runtime/command/invocation.h"
#include "steam_api/web.h"

namespace library {

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    return {
        runtime::async_row("library_get", "LibraryResult", kModule,
                           {{"forceRefresh", runtime::ArgType::boolean}},
                           [deps](runtime::Invocation call) { return library_get(deps, std::move(call)); }),
        runtime::sync_row("games_first_seen_get", "FirstSeenRow[]", kModule, {}, games_first_seen_get),
    };
}

boost::asio::awaitable<runtime::Answer> library_get(Deps deps, runtime::Invocation call) {
    auto read = runtime::inputs(call.state<db::Db>("db"), call.boolean("forceRefresh"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [db, force] = *read;
    // signed_in_library takes the source by reference, so it has to live in this coroutine's frame
    // until the await below has finished.
    const ApiKeySource source = morvaine_api::api_key_source(deps.key_cache);
    auto result = co_await signed_in_library(*db, deps.web, source, force);
    if (!result) {
        co_return std::unexpected(runtime::module_failure(std::string(error_code(result.error()))));
    }
    co_return runtime::Reply::written(write_library(*result));
}

runtime::Answer games_first_seen_get(runtime::Invocation& call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    const auto rows = read_first_seen(**db);
    if (!rows) {
        return std::unexpected(runtime::module_failure("db_error"));
    }
    return to_json(*rows);
}

}  // namespace library
