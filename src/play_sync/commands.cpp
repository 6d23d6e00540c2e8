/*
 * Binds the two play-sync commands to the coroutines that do the work. Each row's lambda copies
 * `deps` and passes a copy on by value, so a suspended command does not depend on the lambda's
 * captures. A command takes the database from the invocation, awaits the pass or the listing, and
 * answers a failure with the error's code as text.
 */
#include "play_sync/commands.h"

#include <nlohmann/json.hpp>

#include "runtime/command/invocation.h"
#include "steam_local/installed.h"

namespace play_sync {

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    using runtime::Invocation;
    return {
        runtime::async_row("play_sync_run", "string", kModule, {},
                           [deps](Invocation call) { return play_sync_run(deps, std::move(call)); }),
        runtime::async_row("machines_list", "MachinesResult", kModule, {},
                           [deps](Invocation call) { return machines_list(deps, std::move(call)); }),
    };
}

boost::asio::awaitable<runtime::Answer> play_sync_run(Deps deps, runtime::Invocation call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(db.error());
    }
    // `sync_deps` keeps a mere reference to the database, so `db` must stay in this frame until
    // the awaited pass ends.
    const SyncDeps sync_deps{**db, deps.product.key_cache, deps.product.client, steam_local::installed_games,
                             deps.product.runtime};
    const auto outcome = co_await run(sync_deps);
    if (!outcome) {
        co_return std::unexpected(runtime::module_failure(std::string(error_code(outcome.error()))));
    }
    // Having play sync off or being signed out is a normal answer, such as "disabled", not a
    // failure.
    co_return nlohmann::ordered_json(std::string(to_string(*outcome)));
}

boost::asio::awaitable<runtime::Answer> machines_list(Deps deps, runtime::Invocation call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(db.error());
    }
    auto list = co_await machines(**db, deps.product.key_cache, deps.product.client);
    if (!list) {
        co_return std::unexpected(runtime::module_failure(std::string(error_code(list.error()))));
    }
    co_return std::move(*list);
}

}  // namespace play_sync
