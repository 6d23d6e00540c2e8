#pragma once
// The page's play-sync commands and the background task.

#include <chrono>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "lib/command.h"
#include "play_sync/sync.h"

namespace lib {
class AppHandle;
class Invocation;
}  // namespace lib

namespace play_sync {

[[nodiscard]] boost::asio::awaitable<lib::Answer> play_sync_run(lib::Invocation call);
[[nodiscard]] boost::asio::awaitable<lib::Answer> machines_list(lib::Invocation call);

// Waits `first_delay`, then forever: one pass (a failure recorded under "play_sync"), then `period` from the
// end of that pass. Does nothing when the application lacks what a pass needs.
void spawn_background_sync(const boost::asio::any_io_executor& executor, lib::AppHandle& app,
                           const lib::Services& services, InstalledScan scan,
                           std::chrono::steady_clock::duration first_delay = first_pass_delay,
                           std::chrono::steady_clock::duration period = pass_period);

}  // namespace play_sync
