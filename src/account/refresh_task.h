#pragma once
// The account refresh as background work: a refresh at once, then again `period` after each one ends,
// until the exit stops it.

#include <chrono>
#include <memory>

#include "account/account.h"
#include "runtime/periodic.h"

namespace account {

// Everything outlives the task except the shared states, which it keeps alive itself.
[[nodiscard]] std::unique_ptr<runtime::Periodic> refresh_task(
    runtime::Runtime& runtime, lib::AppHandle& app, std::shared_ptr<db::Db> db,
    const keychain::KeyStore& keys, std::shared_ptr<FeatureList> features, morvaine_api::Client client,
    std::chrono::steady_clock::duration period = refresh_period);

}  // namespace account
