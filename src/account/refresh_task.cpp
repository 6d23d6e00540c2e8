#include "account/refresh_task.h"

#include "steam_api/web.h"

namespace account {

std::unique_ptr<runtime::Periodic> refresh_task(runtime::Runtime& runtime, runtime::AppHandle& app,
                                                std::shared_ptr<db::Db> db, const Deps& deps,
                                                std::chrono::steady_clock::duration period) {
    // The body is kept by the loop for its whole life, so the stores it reaches stay valid across runs.
    auto body = [db = std::move(db), deps, client = morvaine_api::Client(deps.web.http, deps.web.endpoints),
                 &app]() -> boost::asio::awaitable<void> {
        const AccountDeps account_deps{app, *db, deps.keys, deps.features, client};
        co_await refresh(account_deps);
    };
    return std::make_unique<runtime::Periodic>(
        "account refresh", runtime, runtime::Periodic::Schedule{.period = period}, std::move(body));
}

}  // namespace account
