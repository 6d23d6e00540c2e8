/*
 * Runs one play-sync pass and lists the machines known to the service. `run` passes its gates in
 * order: a key, the client id, the stored last sync, the on/off setting. With sync on it scans the
 * games, builds and fingerprints a report, and uploads it unless the stored fingerprint matches
 * and is recent; with sync off it withdraws an earlier report. The stored text changes only after
 * the service call has succeeded, so a failed request leaves it for the next pass to act on.
 * Errors travel as one variant that `error_code` turns into text.
 */
#include "play_sync/sync.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "context/identity.h"
#include "db/identity.h"
#include "platform/os.h"
#include "play_sync/fingerprint.h"
#include "runtime/async/async.h"
#include "runtime/text/hex.h"
#include "runtime/text/json.h"
#include "settings/store.h"

// g++ 12 follows asio's coroutine frame allocator into aligned_alloc when a coroutine of this file is inlined
// into another, but not into the matching member operator delete, and calls the pair mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace play_sync {

std::string_view to_string(SyncOutcome outcome) {
    switch (outcome) {
        case SyncOutcome::synced:
            return "synced";
        case SyncOutcome::unchanged:
            return "unchanged";
        case SyncOutcome::deleted:
            return "deleted";
        case SyncOutcome::disabled:
            return "disabled";
        case SyncOutcome::signed_out:
            return "signed_out";
    }
    return "synced";
}

std::string_view error_code(const PlaySyncError& error) {
    // std::visit needs an overload for each alternative, so an error type added to the variant
    // must get one here or the build fails.
    struct Visitor {
        std::string_view operator()(const db::DbError& e) const { return db::error_code(e); }
        std::string_view operator()(const settings::SettingsError& e) const {
            return settings::error_code(e);
        }
        std::string_view operator()(const morvaine_api::ApiError& e) const {
            return morvaine_api::error_code(e);
        }
        std::string_view operator()(const keychain::KeychainError& e) const {
            return keychain::error_code(e);
        }
    };
    return std::visit(Visitor{}, error);
}

std::optional<LastSync> parse_last_sync(std::string_view text) {
    // Damaged text gives none instead of an error. `run` then finds no match and uploads, which
    // replaces the text with a good one.
    const auto value = runtime::json::parse(text, runtime::json::Duplicates::keep_last);
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    const auto fingerprint = value->find("fingerprint");
    const auto synced_at = value->find("synced_at");
    if (fingerprint == value->end() || !fingerprint->is_string() || synced_at == value->end()) {
        return std::nullopt;
    }
    const auto at = runtime::json::as_integer<std::int64_t>(*synced_at);
    if (!at) {
        return std::nullopt;
    }
    return LastSync{fingerprint->get<std::string>(), *at};
}

bool is_recent(std::int64_t now, std::int64_t synced_at) {
    std::int64_t age = 0;
    // The stored time may be any 64-bit integer, and a plain signed subtraction that overflows is
    // undefined.
    if (__builtin_sub_overflow(now, synced_at, &age)) {
        return false;
    }
    // Synced at 1000, a report is recent at 87399 (age 86399) and stale at 87400 (age 86400). A
    // clock set back gives a negative age, which passes as recent.
    return age < kResyncAfterSeconds;
}

morvaine_api::MachineReport build_report(std::string machine_name,
                                         const std::vector<steam_local::InstalledSteamGame>& games) {
    morvaine_api::MachineReport report{
        std::move(machine_name), std::string(platform::os_name()), std::string(context::kVersion), {}};
    for (const auto& game : games) {
        if (game.last_played) {
            report.games.push_back(morvaine_api::MachineGame{game.app_id, *game.last_played});
        }
    }
    // The fingerprint depends on the order, so the sort makes the same games match whatever order
    // the scan found them in. Entries with equal ids keep their scan order.
    std::ranges::stable_sort(report.games, {}, &morvaine_api::MachineGame::app_id);
    return report;
}

std::expected<void, settings::SettingsError> store_last_sync(db::Db& db, std::string_view text) {
    return settings::set(db, kLastSyncKey, text, db::unix_now(db.clock()));
}

namespace {

using Pass = std::expected<SyncOutcome, PlaySyncError>;

// The key for a request: its absence is the service's no_api_key here, the first read having found one.
boost::asio::awaitable<std::expected<runtime::Secret, PlaySyncError>> key_for_request(
    morvaine_api::ApiKeyCache& cache) {
    auto key = co_await morvaine_api::async_api_key(cache);
    if (!key) {
        co_return std::unexpected(PlaySyncError(std::move(key.error())));
    }
    if (!*key) {
        co_return std::unexpected(PlaySyncError(morvaine_api::ApiError::no_api_key()));
    }
    co_return std::move(**key);
}

boost::asio::awaitable<std::vector<steam_local::InstalledSteamGame>> scan_installed(const SyncDeps& deps) {
    // The callable holds its own copy of `scan`, so it needs nothing from `deps` while it runs on
    // the pool. An unset `scan` gives an empty list, where calling it would throw.
    const auto guarded = [scan = deps.scan]() -> std::vector<steam_local::InstalledSteamGame> {
        try {
            return scan ? scan() : std::vector<steam_local::InstalledSteamGame>{};
        } catch (...) {
            return {};  // a failed scan sends a report without games
        }
    };
    co_return co_await deps.runtime.run_scan(guarded);
}

// The order matters: the stored text is touched only once the delete has succeeded. A failed
// delete thus leaves the record in place, and the next pass with sync off tries again.
boost::asio::awaitable<Pass> withdraw(const SyncDeps& deps, const std::string& client_id) {
    auto key = co_await key_for_request(deps.key_cache);
    if (!key) {
        co_return std::unexpected(std::move(key.error()));
    }
    auto deleted = co_await deps.client.delete_machine(std::move(*key), client_id);
    if (!deleted) {
        co_return std::unexpected(PlaySyncError(std::move(deleted.error())));
    }
    if (auto stored = store_last_sync(deps.db, ""); !stored) {
        co_return std::unexpected(PlaySyncError(std::move(stored.error())));
    }
    co_return SyncOutcome::deleted;
}

}  // namespace

boost::asio::awaitable<Pass> run(const SyncDeps& deps) {
    // This key only shows whether someone is signed in. Without one the pass ends before it reads
    // the database or scans, and the stored last sync stays as it is.
    const auto first_key = co_await morvaine_api::async_api_key(deps.key_cache);
    if (!first_key) {
        co_return std::unexpected(PlaySyncError(first_key.error()));
    }
    if (!*first_key) {
        co_return SyncOutcome::signed_out;
    }
    const auto identity = db::client_identity(deps.db);
    if (!identity) {
        co_return std::unexpected(PlaySyncError(identity.error()));
    }
    const auto last = settings::get(deps.db, kLastSyncKey);
    if (!last) {
        co_return std::unexpected(PlaySyncError(last.error()));
    }
    // Text that does not parse still counts as a last sync here, so turning sync off withdraws the
    // report even when the record is damaged.
    const bool has_last = *last && !(*last)->empty();
    const auto enabled = settings::get_bool(deps.db, "play_sync_enabled");
    if (!enabled) {
        co_return std::unexpected(PlaySyncError(enabled.error()));
    }
    // With sync off and no record of an upload there is nothing to take back, so no request is
    // sent. The scan below is not reached in either case.
    if (!*enabled) {
        if (!has_last) {
            co_return SyncOutcome::disabled;
        }
        co_return co_await withdraw(deps, identity->client_id);
    }

    const auto games = co_await scan_installed(deps);
    auto name = settings::get_machine_name(deps.db);
    if (!name) {
        co_return std::unexpected(PlaySyncError(name.error()));
    }
    auto report = build_report(*name ? std::move(**name) : settings::default_machine_name(), games);
    // The fingerprint must be taken before the report is moved into the request. `now` is also
    // read before the upload, and the same value is stored afterwards, so the age counts from
    // before the request.
    const std::string print = runtime::hex::encode_u64(fingerprint(report));
    const std::int64_t now = db::unix_now(deps.db.clock());
    if (has_last) {
        const auto previous = parse_last_sync(**last);
        if (previous && previous->fingerprint == print && is_recent(now, previous->synced_at)) {
            co_return SyncOutcome::unchanged;
        }
    }
    // The key is read anew because the scan suspended the pass and the user may have signed out
    // meanwhile. The pass then fails with the no-key error instead of answering signed_out.
    auto key = co_await key_for_request(deps.key_cache);
    if (!key) {
        co_return std::unexpected(std::move(key.error()));
    }
    auto put = co_await deps.client.put_machine(std::move(*key), identity->client_id, std::move(report));
    if (!put) {
        co_return std::unexpected(PlaySyncError(std::move(put.error())));
    }
    // If this write fails, the pass reports an error although the service has the report. The old
    // record stays, so the next pass sends an unchanged report once more.
    nlohmann::ordered_json stored;
    stored["fingerprint"] = print;
    stored["synced_at"] = now;
    if (auto written = store_last_sync(deps.db, runtime::json::dump(stored)); !written) {
        co_return std::unexpected(PlaySyncError(std::move(written.error())));
    }
    co_return SyncOutcome::synced;
}

// Lists the machines with this installation's client id beside them, so the reader can tell which
// entry is this one. A missing key is an error here, where `run` treats it as an outcome.
boost::asio::awaitable<std::expected<nlohmann::ordered_json, PlaySyncError>> machines(
    db::Db& db, morvaine_api::ApiKeyCache& key_cache, const morvaine_api::Client& client) {
    const auto identity = db::client_identity(db);
    if (!identity) {
        co_return std::unexpected(PlaySyncError(identity.error()));
    }
    auto key = co_await key_for_request(key_cache);
    if (!key) {
        co_return std::unexpected(std::move(key.error()));
    }
    const auto list = co_await client.list_machines(std::move(*key));
    if (!list) {
        co_return std::unexpected(PlaySyncError(list.error()));
    }
    auto machines_json = nlohmann::ordered_json::array();
    for (const auto& machine : list->machines) {
        machines_json.push_back(morvaine_api::to_json(machine));
    }
    nlohmann::ordered_json out;
    out["machines"] = std::move(machines_json);
    out["this_client_id"] = identity->client_id;
    co_return out;
}

}  // namespace play_sync
