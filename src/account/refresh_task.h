#pragma once
// The account refresh as background work: a refresh at once, then again `period` after each one ends,
// until the exit stops it.

#include <chrono>
#include <memory>

#include "account/commands.h"
#include "runtime/async/periodic.h"

namespace account {

// `runtime`, `app` and what `deps` refers to outlive the task; it keeps the database open itself.
[[nodiscard]] std::unique_ptr<runtime::Periodic> refresh_task(
    runtime::Runtime& runtime, runtime::AppHandle& app, std::shared_ptr<db::Db> db, const Deps& deps,
    std::chrono::steady_clock::duration period = kRefreshPeriod);

}  // namespace account
