#include "play_sync/background_task.h"

#include <boost/asio/this_coro.hpp>

#include "runtime/async/interruption.h"

namespace play_sync {

std::unique_ptr<runtime::Periodic> background_task(std::shared_ptr<db::Db> db, const Deps& deps,
                                                   InstalledScan scan,
                                                   std::chrono::steady_clock::duration first_delay,
                                                   std::chrono::steady_clock::duration period) {
    // The body is kept by the loop for its whole life, so what a pass reaches stays valid across passes.
    auto body = [db = std::move(db), deps, scan = std::move(scan)]() -> boost::asio::awaitable<void> {
        const SyncDeps sync_deps{*db, deps.product.key_cache, deps.product.client, scan,
                                 deps.product.runtime};
        const auto outcome = co_await run(sync_deps);
        // A pass that the stop cut off failed because of it (a cancelled request): nothing to record.
        const auto state = co_await boost::asio::this_coro::cancellation_state;
        if (!outcome && deps.record && !runtime::stopped(state)) {
            deps.record(error_code(outcome.error()), kModule);
        }
    };
    return std::make_unique<runtime::Periodic>(
        "play-sync pass", deps.product.runtime,
        runtime::Periodic::Schedule{.first_delay = first_delay, .period = period}, std::move(body));
}

}  // namespace play_sync
