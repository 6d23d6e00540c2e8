#pragma once
// The update watch as background work: the first pass a minute after start, then each pass half an hour
// after the previous one ended, until the exit stops it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battlenet/commands.h"
#include "runtime/async/periodic.h"
#include "runtime/command/command.h"
#include "steam_local/manifest.h"
#include "update_watch/notify.h"

namespace battlenet {
class VersionCache;
}
namespace db {
class Db;
}

namespace update_watch {

inline constexpr std::chrono::seconds kFirstPassDelay{60};
inline constexpr std::chrono::seconds kPassPeriod{1800};

struct WatchDeps {
    // The Battle.net scan and version service; its runtime runs the loop and its HTTP client the art
    // downloads.
    battlenet::Deps battlenet;
    std::shared_ptr<battlenet::VersionCache> versions;
    // Shows the notifications; a component of its own, stopped after this loop.
    NotificationThreads& notifications;
    // The program's cache folder (notification art); none when it cannot be placed.
    std::optional<std::filesystem::path> cache_dir;
    runtime::Recorder record;
    std::string app_id;
    std::function<std::vector<steam_local::InstalledSteamGame>()> steam_scan;
};

// What `deps` refers to outlives the task, which keeps the database open itself.
[[nodiscard]] std::unique_ptr<runtime::Periodic> spawn_watcher(
    std::shared_ptr<db::Db> db, WatchDeps deps,
    std::chrono::steady_clock::duration first_delay = kFirstPassDelay,
    std::chrono::steady_clock::duration period = kPassPeriod);

}  // namespace update_watch
