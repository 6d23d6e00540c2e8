#pragma once
// The play-sync pass as background work: after `first_delay`, one pass (a failure recorded under
// "play_sync", unless the exit's stop cut the pass off), then `period` from the end of each pass, until the
// exit stops it.

#include <chrono>
#include <memory>

#include "play_sync/commands.h"
#include "play_sync/sync.h"
#include "runtime/async/periodic.h"

namespace play_sync {

// What `deps` refers to outlives the task; it keeps the database open itself. The loop runs on the
// product context's runtime, whose blocking pool also runs `scan`.
[[nodiscard]] std::unique_ptr<runtime::Periodic> background_task(
    std::shared_ptr<db::Db> db, const Deps& deps, InstalledScan scan,
    std::chrono::steady_clock::duration first_delay = kFirstPassDelay,
    std::chrono::steady_clock::duration period = kPassPeriod);

}  // namespace play_sync
