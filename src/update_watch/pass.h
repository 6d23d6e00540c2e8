#pragma once
// One pass of the update watch: find the pending updates, announce those not announced before (Steam, then
// Battle.net), and remember every update still pending.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "battlenet/games.h"
#include "runtime/command/command.h"
#include "steam_local/manifest.h"
#include "update_watch/notify.h"

namespace db {
class Db;
}
namespace runtime {
class Clock;
class Runtime;
}  // namespace runtime

namespace update_watch {

inline constexpr std::string_view kSteamDownloadsUrl = "steam://open/downloads";
inline constexpr std::string_view kBattlenetUrl = "battlenet://";

struct PassDeps {
    db::Db& db;
    // Its blocking pool runs the Steam scan.
    runtime::Runtime& runtime;
    // The installed Steam games; runs on the blocking pool. A scan that throws counts as no games.
    std::function<std::vector<steam_local::InstalledSteamGame>()> steam_scan;
    // The installed Battle.net games with their update state.
    std::function<boost::asio::awaitable<std::vector<battlenet::BattlenetGame>>()> battlenet_games;
    // The image of a Steam notification for an app.
    std::function<boost::asio::awaitable<std::optional<std::filesystem::path>>(std::uint32_t)> art;
    // Shows one notification without waiting for it.
    std::function<void(NotificationRequest)> notify;
    runtime::Recorder record;
    // The application identifier the notifications are sent under.
    std::string app_id;
    // updated_at of the announced set.
    const runtime::Clock& clock;
};

// Does nothing while the setting update_notifications is off (a failed read counts as on).
[[nodiscard]] boost::asio::awaitable<void> run_pass(const PassDeps& deps);

}  // namespace update_watch
