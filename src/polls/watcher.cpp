#include "polls/watcher.h"

#include <unordered_set>

#include <boost/asio/this_coro.hpp>

#include "db/db.h"
#include "db/identity.h"
#include "polls/notices.h"
#include "polls/request.h"
#include "runtime/async/async.h"
#include "runtime/async/clock.h"
#include "runtime/async/interruption.h"
#include "settings/store.h"

namespace polls {

namespace {

boost::asio::awaitable<std::set<std::uint32_t>> installed_ids(const PassDeps& deps) {
    // A copy of the scan: the lane may leave it running past this pass.
    auto scan = [steam_scan = deps.steam_scan] {
        try {
            return steam_scan();
        } catch (...) {
            return std::vector<steam_local::InstalledSteamGame>{};
        }
    };
    const auto games = co_await deps.product.runtime.run_scan(std::move(scan));
    co_return fully_installed_ids(games);
}

void announce(const PassDeps& deps, const std::vector<std::string>& known,
              const std::vector<PendingNotice>& pending) {
    const std::unordered_set<std::string_view> seen(known.begin(), known.end());
    for (const auto& notice : pending) {
        if (!seen.contains(notice.key)) {
            deps.notify(update_watch::NotificationRequest{deps.app_id, notice.title, notice.body,
                                                          std::nullopt, notice.link});
        }
    }
}

}  // namespace

boost::asio::awaitable<void> run_pass(const PassDeps& deps) {
    const auto enabled = settings::get_bool(deps.db, kNotificationsSetting);
    if (!enabled || !*enabled) {
        co_return;
    }
    const auto user = db::read_user(deps.db);
    if (!user || !*user) {
        co_return;
    }
    const std::string own_id = (*user)->steam_id;
    const auto list = co_await request(deps.product, "GET", "", std::nullopt);
    if (!list || !list->is_array()) {
        co_return;
    }
    const auto installed = co_await installed_ids(deps);
    // The scan is waited for to its end: a pass that the exit's stop reached meanwhile announces nothing.
    if (runtime::stopped(co_await boost::asio::this_coro::cancellation_state)) {
        co_return;
    }
    const std::int64_t now = deps.clock.unix_now();
    const NoticeDeps notice_deps{own_id, installed, now, deps.polls_page};
    const auto pending = pending_notices(nlohmann::json(*list), notice_deps);

    const auto stored = settings::get(deps.db, kNotifiedSetting);
    // A list that cannot be read or never was (a fresh installation) shows nothing: what is pending now is
    // only remembered, so a first run does not announce every poll of the last days at once.
    const auto known = stored ? parse_notified(*stored) : std::nullopt;
    if (known) {
        announce(deps, *known, pending);
    }
    const auto text = next_notified(known.value_or(std::vector<std::string>{}), pending);
    (void)settings::set(deps.db, kNotifiedSetting, text, now);
}

std::string polls_page(const runtime::Endpoints& endpoints) {
    return endpoints.url(runtime::Endpoint::product_web, kPollsPath);
}

std::unique_ptr<runtime::Periodic> spawn_watcher(std::shared_ptr<db::Db> db, WatchDeps deps,
                                                 std::chrono::steady_clock::duration delay) {
    auto& runtime = deps.product.runtime;
    // Shared by every pass; the loop keeps the body, and so this, for its whole life.
    auto shared = std::make_shared<const WatchDeps>(std::move(deps));
    auto page = polls_page(shared->product.web.endpoints);
    auto body = [db = std::move(db), shared, page = std::move(page)]() -> boost::asio::awaitable<void> {
        const PassDeps pass_deps{
            *db,
            shared->product,
            shared->steam_scan,
            [&notifications = shared->notifications](update_watch::NotificationRequest r) {
                notifications.notify(std::move(r));
            },
            shared->app_id,
            page,
            shared->clock};
        co_await run_pass(pass_deps);
    };
    return std::make_unique<runtime::Periodic>(
        "poll watch", runtime, runtime::Periodic::Schedule{.first_delay = delay, .period = delay},
        std::move(body));
}

}  // namespace polls
