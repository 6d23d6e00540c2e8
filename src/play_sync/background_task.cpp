#include "play_sync/background_task.h"

namespace play_sync {

std::unique_ptr<runtime::Periodic> background_task(runtime::Runtime& runtime, std::shared_ptr<db::Db> db,
                                                   std::shared_ptr<morvaine_api::ApiKeyCache> key_cache,
                                                   morvaine_api::Client client, InstalledScan scan,
                                                   lib::Recorder record,
                                                   std::chrono::steady_clock::duration first_delay,
                                                   std::chrono::steady_clock::duration period) {
    // The body is kept by the loop for its whole life, so what a pass reaches stays valid across passes.
    auto body = [db = std::move(db), key_cache = std::move(key_cache), client, scan = std::move(scan),
                 record = std::move(record), &runtime]() -> boost::asio::awaitable<void> {
        const Reach reach{*db, *key_cache, client, scan, &runtime};
        const auto outcome = co_await run(reach);
        if (!outcome && record) {
            record(error_code(outcome.error()), kModule);
        }
    };
    return std::make_unique<runtime::Periodic>(
        "play-sync pass", runtime, runtime::Periodic::Schedule{.first_delay = first_delay, .period = period},
        std::move(body));
}

}  // namespace play_sync
