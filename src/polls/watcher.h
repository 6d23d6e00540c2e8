#pragma once
// The poll watcher: every five minutes, when update notifications are on and a Steam user is signed in, it
// reads the poll list and announces each new invitation and each fresh result once, through the desktop
// notifications, remembering what it announced in the setting poll_notified. It never writes to the error
// log: every failure just ends the pass.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "morvaine_api/product_deps.h"
#include "runtime/async/periodic.h"
#include "steam_local/manifest.h"
#include "update_watch/notify.h"

namespace db {
class Db;
}
namespace runtime {
class Clock;
}

namespace polls {

inline constexpr std::chrono::seconds kWatchDelay{300};
inline constexpr std::string_view kNotifiedSetting = "poll_notified";
inline constexpr std::string_view kNotificationsSetting = "update_notifications";

struct PassDeps {
    db::Db& db;
    // The poll list's requests; its runtime's blocking pool runs the key store and the installed scan.
    const morvaine_api::ProductDeps& product;
    // The installed Steam games; a scan that throws counts as none.
    std::function<std::vector<steam_local::InstalledSteamGame>()> steam_scan;
    // Shows one notification without waiting for it.
    std::function<void(update_watch::NotificationRequest)> notify;
    // The application identifier the notifications are sent under.
    std::string app_id;
    // The product web site's polls page, which the links point into.
    std::string polls_page;
    // "now" of the result window and updated_at of the announced list.
    const runtime::Clock& clock;
};

// One pass as the header describes it.
[[nodiscard]] boost::asio::awaitable<void> run_pass(const PassDeps& deps);

struct WatchDeps {
    morvaine_api::ProductDeps product;
    // Shows the notifications; a component of its own, stopped after this loop.
    update_watch::NotificationThreads& notifications;
    std::string app_id;
    std::function<std::vector<steam_local::InstalledSteamGame>()> steam_scan;
    const runtime::Clock& clock;
};

// The polls page of the product web site in `endpoints`.
[[nodiscard]] std::string polls_page(const runtime::Endpoints& endpoints);

// The first pass `delay` after start, each later one `delay` after the previous ended, until the exit stops
// the loop. What `deps` refers to outlives the task, which keeps the database open itself.
[[nodiscard]] std::unique_ptr<runtime::Periodic> spawn_watcher(
    std::shared_ptr<db::Db> db, WatchDeps deps, std::chrono::steady_clock::duration delay = kWatchDelay);

}  // namespace polls
