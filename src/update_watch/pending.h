#pragma once
// Updates waiting to be installed, the set already announced, and the texts of one summary notification.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "battlenet/games.h"
#include "steam_local/manifest.h"

namespace update_watch {

inline constexpr std::string_view kModule = "update_watch";

struct PendingUpdate {
    // "<app id>:<build id>" for Steam, "bnet:<uid>:<build config>" for Battle.net.
    std::string key;
    std::string name;
    // 0 for Battle.net.
    std::uint32_t app_id = 0;

    bool operator==(const PendingUpdate&) const = default;
};

// Steam's bit of StateFlags for "update required".
inline constexpr std::uint64_t kStateUpdateRequired = 2;

// Pending when fully installed, with a build id, and marked update-required; an empty name reads
// "App <id>".
[[nodiscard]] std::optional<PendingUpdate> pending_steam_update(const steam_local::InstalledSteamGame& game);

// The Battle.net games with update_pending, in order.
[[nodiscard]] std::vector<PendingUpdate> pending_battlenet_updates(
    std::span<const battlenet::BattlenetGame> games);

// The updates whose key is not among `announced` (exact text), in order.
[[nodiscard]] std::vector<PendingUpdate> unnotified(std::span<const PendingUpdate> pending,
                                                    std::span<const std::string> announced);

struct Summary {
    std::string title;
    std::string body;
};

// None for no updates. One: "Update available" and its name. n: "n game updates available" and the first
// three names joined by ", ", with " and k more" when there are more.
[[nodiscard]] std::optional<Summary> summary_text(std::span<const PendingUpdate> updates);

// The announced keys of a stored value; a missing value or anything but a JSON array of strings is none.
[[nodiscard]] std::vector<std::string> parse_announced(const std::optional<std::string>& stored);

// The announced set once the `steam` updates were announced too: every known key stays, in order, and
// the new ones join the Steam keys, ahead of the first Battle.net key.
[[nodiscard]] std::vector<std::string> with_steam_announced(std::span<const std::string> known,
                                                            std::span<const PendingUpdate> steam);

// The compact JSON array of the keys, in order.
[[nodiscard]] std::string announced_text(std::span<const std::string> keys);
[[nodiscard]] std::string announced_text(std::span<const PendingUpdate> steam,
                                         std::span<const PendingUpdate> battlenet);

}  // namespace update_watch
