#include "account/refresh_task.h"

namespace account {

std::unique_ptr<runtime::Periodic> refresh_task(runtime::Runtime& runtime, lib::AppHandle& app,
                                                std::shared_ptr<db::Db> db, const keychain::KeyStore& keys,
                                                std::shared_ptr<FeatureList> features,
                                                morvaine_api::Client client,
                                                std::chrono::steady_clock::duration period) {
    // The body is kept by the loop for its whole life, so the account it reaches stays valid across runs.
    auto body = [db = std::move(db), features = std::move(features), client, &keys,
                 &app]() -> boost::asio::awaitable<void> {
        const Reach reach{app, *db, keys, *features, client};
        co_await refresh(reach);
    };
    return std::make_unique<runtime::Periodic>(
        "account refresh", runtime, runtime::Periodic::Schedule{.period = period}, std::move(body));
}

}  // namespace account
