#include "play_sync/commands.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "runtime/invocation.h"
#include "steam_local/installed.h"

namespace play_sync {

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    using runtime::Invocation;
    return {
        runtime::async_row("play_sync_run", kModule, {},
                           [deps](Invocation call) { return play_sync_run(deps, std::move(call)); }),
        runtime::async_row("machines_list", kModule, {},
                           [deps](Invocation call) { return machines_list(deps, std::move(call)); }),
    };
}

boost::asio::awaitable<runtime::Answer> play_sync_run(Deps deps, runtime::Invocation call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(db.error());
    }
    const SyncTools tools{**db, deps.product.key_cache, deps.product.client, steam_local::installed_games,
                          deps.product.runtime};
    const auto outcome = co_await run(tools);
    if (!outcome) {
        co_return std::unexpected(runtime::module_failure(std::string(error_code(outcome.error()))));
    }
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

void spawn_background_sync(const boost::asio::any_io_executor& executor, runtime::AppHandle& app,
                           const Deps& deps, InstalledScan scan,
                           std::chrono::steady_clock::duration first_delay,
                           std::chrono::steady_clock::duration period) {
    auto db = app.states().get<db::Db>();
    if (!db) {
        return;
    }
    boost::asio::co_spawn(
        executor,
        [db = std::move(db), deps, scan = std::move(scan), first_delay,
         period]() mutable -> boost::asio::awaitable<void> {
            boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
            const SyncTools tools{*db, deps.product.key_cache, deps.product.client, scan,
                                  deps.product.runtime};
            timer.expires_after(first_delay);
            co_await timer.async_wait(boost::asio::use_awaitable);
            while (true) {
                const auto outcome = co_await run(tools);
                if (!outcome && deps.record) {
                    deps.record(error_code(outcome.error()), kModule);
                }
                timer.expires_after(period);
                co_await timer.async_wait(boost::asio::use_awaitable);
            }
        },
        boost::asio::detached);
}

}  // namespace play_sync
