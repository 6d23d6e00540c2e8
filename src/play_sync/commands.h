#pragma once
// The page's play-sync commands and the background task.

#include <chrono>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "morvaine_api/context.h"
#include "play_sync/sync.h"
#include "runtime/app_handle.h"
#include "runtime/command.h"
#include "runtime/command_row.h"

namespace runtime {
class Invocation;
}

namespace play_sync {

struct Deps {
    // The product service, the key cache and the runtime that scans the installed games.
    morvaine_api::Context product;
    // Records a failed background pass.
    runtime::Recorder record;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

[[nodiscard]] boost::asio::awaitable<runtime::Answer> play_sync_run(Deps deps, runtime::Invocation call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> machines_list(Deps deps, runtime::Invocation call);

// Waits `first_delay`, then forever: one pass (a failure recorded under "play_sync"), then `period` from the
// end of that pass. Does nothing when the application has no database.
void spawn_background_sync(const boost::asio::any_io_executor& executor, runtime::AppHandle& app,
                           const Deps& deps, InstalledScan scan,
                           std::chrono::steady_clock::duration first_delay = first_pass_delay,
                           std::chrono::steady_clock::duration period = pass_period);

}  // namespace play_sync
