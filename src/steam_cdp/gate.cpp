/*
 * Reads the opt-in setting in one place, so the status command and require_enabled agree on what
 * counts as on.
 */
#include "steam_cdp/gate.h"

#include "settings/store.h"

namespace steam_cdp {

bool direct_enabled(db::Db& db) {
    return settings::get_bool_or_default(db, kSettingKey);
}

std::expected<void, SteamCdpError> require_enabled(db::Db& db) {
    if (!direct_enabled(db)) {
        return std::unexpected(SteamCdpError{SteamCdpError::Kind::DirectOff});
    }
    return {};
}

}  // namespace steam_cdp
