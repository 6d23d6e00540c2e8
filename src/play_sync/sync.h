#pragma once
// One pass of play sync: this machine's played, installed Steam games go to the product service under the
// installation's client id when the report changed or the last upload is a day old; with play sync off,
// the next pass withdraws the report once. The only state is the setting play_sync_last.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include "db/db.h"
#include "keychain/error.h"
#include "morvaine_api/api_key.h"
#include "morvaine_api/client.h"
#include "settings/error.h"
#include "steam_local/manifest.h"

namespace runtime {
class Runtime;
}

namespace play_sync {

inline constexpr std::string_view kModule = "play_sync";
inline constexpr std::string_view kLastSyncKey = "play_sync_last";
inline constexpr std::int64_t kResyncAfterSeconds = 86400;
inline constexpr std::chrono::seconds kFirstPassDelay{30};
inline constexpr std::chrono::seconds kPassPeriod{1800};

enum class SyncOutcome { synced, unchanged, deleted, disabled, signed_out };
[[nodiscard]] std::string_view to_string(SyncOutcome outcome);

using PlaySyncError =
    std::variant<db::DbError, settings::SettingsError, morvaine_api::ApiError, keychain::KeychainError>;
// "db_error", the settings code, the product service's code, or "key_store_error".
[[nodiscard]] std::string_view error_code(const PlaySyncError& error);

struct LastSync {
    std::string fingerprint;
    std::int64_t synced_at = 0;
};
// None for anything but {"fingerprint": text, "synced_at": integer}.
[[nodiscard]] std::optional<LastSync> parse_last_sync(std::string_view text);
// True when `now - synced_at` is below a day; a future time counts as recent, an overflow as stale.
[[nodiscard]] bool is_recent(std::int64_t now, std::int64_t synced_at);

using InstalledScan = std::function<std::vector<steam_local::InstalledSteamGame>()>;

// What a pass works with: the database, the key, the service client, the installed-games scan and the
// runtime whose blocking pool runs that scan. All of it outlives the pass.
struct SyncDeps {
    db::Db& db;
    morvaine_api::ApiKeyCache& key_cache;
    const morvaine_api::Client& client;
    InstalledScan scan;
    runtime::Runtime& runtime;
};

// The report of this machine from an installed-games list: played games only, by app id.
[[nodiscard]] morvaine_api::MachineReport build_report(
    std::string machine_name, const std::vector<steam_local::InstalledSteamGame>& games);

[[nodiscard]] boost::asio::awaitable<std::expected<SyncOutcome, PlaySyncError>> run(const SyncDeps& deps);

[[nodiscard]] std::expected<void, settings::SettingsError> store_last_sync(db::Db& db, std::string_view text);

// {"machines":[...], "this_client_id": ...}.
[[nodiscard]] boost::asio::awaitable<std::expected<nlohmann::ordered_json, PlaySyncError>> machines(
    db::Db& db, morvaine_api::ApiKeyCache& key_cache, const morvaine_api::Client& client);

}  // namespace play_sync
