#include "update_watch/pass.h"

#include "db/db.h"
#include "runtime/async.h"
#include "settings/store.h"
#include "update_watch/pending.h"

namespace update_watch {

namespace {

constexpr std::string_view kNotificationsSetting = "update_notifications";
constexpr std::string_view kAnnouncedSetting = "update_notified";

boost::asio::awaitable<std::vector<PendingUpdate>> pending_steam(const PassDeps& tools) {
    auto scan = [&tools] {
        try {
            return tools.steam_scan();
        } catch (...) {
            return std::vector<steam_local::InstalledSteamGame>{};
        }
    };
    const auto games = co_await tools.runtime.run_blocking(std::move(scan));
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

void announce_steam(const PassDeps& tools, const std::vector<PendingUpdate>& fresh,
                    std::optional<std::filesystem::path> image) {
    const auto summary = summary_text(fresh);
    tools.notify(NotificationRequest{tools.app_id, summary->title, summary->body, std::move(image),
                                     std::string(kSteamDownloadsUrl)});
}

void announce_battlenet(const PassDeps& tools, const std::vector<PendingUpdate>& fresh) {
    if (const auto summary = summary_text(fresh)) {
        tools.notify(NotificationRequest{tools.app_id, "Battle.net: " + summary->title, summary->body,
                                         std::nullopt, std::string(kBattlenetUrl)});
    }
}

}  // namespace

boost::asio::awaitable<void> run_pass(const PassDeps& tools) {
    if (!settings::get_bool_or_default(tools.db, kNotificationsSetting)) {
        co_return;
    }
    const auto steam = co_await pending_steam(tools);
    const auto known = announced(tools.db);

    const auto fresh_steam = unnotified(steam, known);
    if (!fresh_steam.empty()) {
        // The art of the first new update only.
        auto image = co_await tools.art(fresh_steam.front().app_id);
        announce_steam(tools, fresh_steam, std::move(image));
    }

    const auto games = co_await tools.battlenet_games();
    const auto battlenet = pending_battlenet_updates(games);
    announce_battlenet(tools, unnotified(battlenet, known));

    // Every pending key, so that what stopped being pending leaves the set and is announced again later.
    const auto text = announced_text(steam, battlenet);
    if (!settings::set(tools.db, kAnnouncedSetting, text, db::unix_now(tools.clock))) {
        tools.record("update_notified_write_error", kModule);
    }
}

}  // namespace update_watch
