#pragma once
// The opt-in setting that every script-running command checks first.

#include <expected>
#include <string_view>

#include "db/db.h"
#include "steam_cdp/error.h"

namespace steam_cdp {

inline constexpr std::string_view kSettingKey = "steam_direct_updates";

// The setting's value; an unreadable setting counts as off.
[[nodiscard]] bool direct_enabled(db::Db& db);
// Nothing while the setting is on; DirectOff (never recorded) otherwise.
[[nodiscard]] std::expected<void, SteamCdpError> require_enabled(db::Db& db);

}  // namespace steam_cdp
