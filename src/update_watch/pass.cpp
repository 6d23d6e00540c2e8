#include "update_watch/pass.h"

#include <utility>

#include <boost/asio/this_coro.hpp>

#include "db/db.h"
#include "runtime/async/async.h"
#include "runtime/async/interruption.h"
#include "settings/store.h"
#include "update_watch/pending.h"

namespace update_watch {

namespace {

constexpr std::string_view kNotificationsSetting = "update_notifications";
constexpr std::string_view kAnnouncedSetting = "update_notified";

boost::asio::awaitable<std::vector<PendingUpdate>> pending_steam(const PassDeps& deps) {
    // A copy of the scan: the lane may leave it running past this pass.
    auto scan = [steam_scan = deps.steam_scan] {
        try {
            return steam_scan();
        } catch (...) {
            return std::vector<steam_local::InstalledSteamGame>{};
        }
    };
    const auto games = co_await deps.runtime.run_scan(std::move(scan));
    std::vector<PendingUpdate> pending;
    for (const auto& game : games) {
        if (auto update = pending_steam_update(game)) {
            pending.push_back(std::move(*update));
        }
    }
    co_return pending;
}

std::vector<std::string> announced(db::Db& db) {
    const auto stored = settings::get(db, kAnnouncedSetting);
    return stored ? parse_announced(*stored) : std::vector<std::string>{};
}

void announce_steam(const PassDeps& deps, const std::vector<PendingUpdate>& fresh,
                    std::optional<std::filesystem::path> image) {
    const auto summary = summary_text(fresh);
    deps.notify(NotificationRequest{deps.app_id, summary->title, summary->body, std::move(image),
                                    std::string(kSteamDownloadsUrl)});
}

void announce_battlenet(const PassDeps& deps, const std::vector<PendingUpdate>& fresh) {
    if (const auto summary = summary_text(fresh)) {
        deps.notify(NotificationRequest{deps.app_id, "Battle.net: " + summary->title, summary->body,
                                        std::nullopt, std::string(kBattlenetUrl)});
    }
}

}  // namespace

boost::asio::awaitable<void> run_pass(const PassDeps& deps) {
    if (!settings::get_bool_or_default(deps.db, kNotificationsSetting)) {
        co_return;
    }
    const auto steam = co_await pending_steam(deps);
    const auto known = announced(deps.db);
    // A second failed write in one pass is the same fault: recorded once.
    bool write_failure_recorded = false;
    const auto store = [&](const std::string& text) {
        if (!settings::set(deps.db, kAnnouncedSetting, text, db::unix_now(deps.clock)) &&
            !std::exchange(write_failure_recorded, true)) {
            deps.record("update_notified_write_error", kModule);
        }
    };

    const auto fresh_steam = unnotified(steam, known);
    if (!fresh_steam.empty()) {
        // The art of the first new update only. Its download ends without art at the exit's stop, and a
        // pass cut off there announces nothing.
        auto image = co_await deps.art(fresh_steam.front().app_id);
        if (runtime::stopped(co_await boost::asio::this_coro::cancellation_state)) {
            co_return;
        }
        announce_steam(deps, fresh_steam, std::move(image));
        // Stored before the next wait, where the exit's stop may end the pass, so that the next start does
        // not show this notice again. The keys known before stay: Battle.net's are not read yet.
        store(announced_text(with_steam_announced(known, fresh_steam)));
    }

    // A version request that the stop cancelled leaves its game out: a pass cut off there neither
    // announces nor forgets what it announced before.
    const auto games = co_await deps.battlenet_games();
    if (runtime::stopped(co_await boost::asio::this_coro::cancellation_state)) {
        co_return;
    }
    const auto battlenet = pending_battlenet_updates(games);
    announce_battlenet(deps, unnotified(battlenet, known));

    // Every pending key, so that what stopped being pending leaves the set and is announced again later.
    store(announced_text(steam, battlenet));
}

}  // namespace update_watch
