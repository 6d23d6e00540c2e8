#pragma once
// The play-sync pass as background work: after `first_delay`, one pass (a failure recorded under
// "play_sync"), then `period` from the end of each pass, until the exit stops it.

#include <chrono>
#include <memory>

#include "lib/command.h"
#include "play_sync/sync.h"
#include "runtime/periodic.h"

namespace play_sync {

// Everything outlives the task except the shared states, which it keeps alive itself. `scan` runs on the
// runtime's blocking pool.
[[nodiscard]] std::unique_ptr<runtime::Periodic> background_task(
    runtime::Runtime& runtime, std::shared_ptr<db::Db> db,
    std::shared_ptr<morvaine_api::ApiKeyCache> key_cache, morvaine_api::Client client, InstalledScan scan,
    lib::Recorder record, std::chrono::steady_clock::duration first_delay = first_pass_delay,
    std::chrono::steady_clock::duration period = pass_period);

}  // namespace play_sync
