/*
 * Brings a database file to the current table layout in a single transaction. migrate runs the
 * schema script, then adds the columns that are still absent, then runs the data migrations whose
 * flag is not yet in table settings. Each stage relies on the one before it: columns need their
 * table, and the data migrations need both the columns and the settings table. The steps check
 * what the file already holds, so running them again is harmless.
 */
#include "db/schema.h"

#include <string>
#include <vector>

#include "db/db.h"
#include "db/rows.h"
#include "runtime/text/unicode.h"

namespace db {

// IF NOT EXISTS leaves an existing table exactly as it is, so a column added only to this script
// never reaches an older file; it needs an entry in kAddedColumns as well. The four price columns
// of app_metadata stand in both places for that reason.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS user (
    steam_id TEXT PRIMARY KEY,
    persona_name TEXT NOT NULL,
    avatar_url TEXT NOT NULL,
    game_details_private INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS game_cache (
    steam_id TEXT NOT NULL,
    app_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    playtime_minutes INTEGER NOT NULL DEFAULT 0,
    icon_url TEXT,
    fetched_at INTEGER NOT NULL,
    PRIMARY KEY (steam_id, app_id)
);
CREATE INDEX IF NOT EXISTS idx_game_cache_fetched ON game_cache(steam_id, fetched_at DESC);
CREATE TABLE IF NOT EXISTS group_member (
    steam_id TEXT PRIMARY KEY,
    persona_name TEXT NOT NULL,
    avatar_url TEXT NOT NULL,
    added_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS app_metadata (
    app_id INTEGER PRIMARY KEY,
    is_multiplayer INTEGER,
    category_ids TEXT,
    fetched_at INTEGER NOT NULL,
    price_cents INTEGER,
    price_currency TEXT,
    discount_percent INTEGER,
    price_fetched_at INTEGER
);
CREATE TABLE IF NOT EXISTS app_storage_requirement (
    app_id INTEGER PRIMARY KEY,
    bytes INTEGER,
    fetched_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS speed_test_result (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    mbps REAL NOT NULL,
    measured_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS client_identity (
    client_id TEXT PRIMARY KEY,
    created_at INTEGER NOT NULL,
    crowdsource_opt_out INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS installation_submission (
    app_id INTEGER PRIMARY KEY,
    size_bytes INTEGER NOT NULL,
    submitted_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS game_lighting (
    app_id INTEGER PRIMARY KEY,
    theme_json TEXT,
    auto_palette TEXT,
    updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS game_first_seen (
    app_id INTEGER PRIMARY KEY,
    first_seen INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS lighting_calibration (
    source TEXT NOT NULL,
    device_id TEXT NOT NULL,
    fan INTEGER NOT NULL,
    gain_r REAL NOT NULL,
    gain_g REAL NOT NULL,
    gain_b REAL NOT NULL,
    PRIMARY KEY (source, device_id, fan)
);
CREATE TABLE IF NOT EXISTS remote_devices (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    platform TEXT NOT NULL,
    token_hash TEXT NOT NULL UNIQUE,
    paired_at INTEGER NOT NULL,
    last_seen_at INTEGER
);
)sql";

std::expected<void, DbError> add_column_if_missing(Connection& connection, std::string_view table,
                                                   std::string_view column, std::string_view declared_type) {
    const auto names = read_all_rows(connection, "PRAGMA table_info(" + std::string(table) + ")",
                                     [](const Statement& row) { return row.text(1); });
    if (!names) {
        return std::unexpected(names.error());
    }
    for (const auto& name : *names) {
        if (runtime::unicode::iequals_ascii(name, column)) {
            return {};
        }
    }
    // For example, ALTER TABLE game_cache ADD COLUMN last_played INTEGER. With no default
    // declared, rows already in the table read NULL in the new column.
    return connection.exec("ALTER TABLE " + std::string(table) + " ADD COLUMN " + std::string(column) + " " +
                           std::string(declared_type));
}

namespace {

// True when the migration's flag row exists, whatever its value.
std::expected<bool, DbError> flag_stored(Connection& connection, std::string_view flag_key) {
    auto flag = connection.prepare("SELECT value FROM settings WHERE key = ?");
    if (!flag) {
        return std::unexpected(std::move(flag.error()));
    }
    if (auto bound = flag->bind(1, flag_key); !bound) {
        return std::unexpected(std::move(bound.error()));
    }
    // The step tells whether there is a row, and the value itself is never read.
    return flag->step();
}

std::expected<void, DbError> store_flag(Connection& connection, std::string_view flag_key,
                                        const runtime::Clock& clock) {
    // A plain INSERT fails on a key that is already there, so the caller must have found the flag
    // absent.
    auto insert = connection.prepare("INSERT INTO settings (key, value, updated_at) VALUES (?, '1', ?)");
    if (!insert) {
        return std::unexpected(std::move(insert.error()));
    }
    if (auto bound = first_failure({insert->bind(1, flag_key), insert->bind(2, unix_now(clock))}); !bound) {
        return bound;
    }
    return insert->run();
}

}  // namespace

std::expected<void, DbError> run_one_time_migration(Connection& connection, const OneTimeMigration& migration,
                                                    const runtime::Clock& clock) {
    // Looking up the flag before opening the savepoint lets a finished migration return without
    // writing.
    const auto done = flag_stored(connection, migration.flag_key);
    if (!done) {
        return std::unexpected(done.error());
    }
    if (*done) {
        return {};
    }
    // SQLite refuses a BEGIN inside an open transaction, while a savepoint can nest in the one
    // that migrate holds.
    auto savepoint = Savepoint::begin(connection, "one_time_migration");
    if (!savepoint) {
        return std::unexpected(std::move(savepoint.error()));
    }
    // Every early return below undoes the UPDATE with the savepoint.
    if (auto updated = connection.exec(std::string(migration.statement)); !updated) {
        return updated;
    }
    if (auto stored = store_flag(connection, migration.flag_key, clock); !stored) {
        return stored;
    }
    // Within migrate, the release only folds the changes into the outer transaction. They last
    // once that commits, and a later failure there undoes the UPDATE and the flag together.
    return savepoint->release();
}

std::expected<void, DbError> migrate_refetch_cover_art(Connection& connection, const runtime::Clock& clock) {
    // This and the three functions below pick their migration by position, so reordering
    // kOneTimeMigrations would make them run a different one.
    return run_one_time_migration(connection, kOneTimeMigrations[0], clock);
}

std::expected<void, DbError> migrate_refetch_hero_art(Connection& connection, const runtime::Clock& clock) {
    return run_one_time_migration(connection, kOneTimeMigrations[1], clock);
}

std::expected<void, DbError> migrate_refetch_tags(Connection& connection, const runtime::Clock& clock) {
    return run_one_time_migration(connection, kOneTimeMigrations[2], clock);
}

std::expected<void, DbError> migrate_clear_stale_null_prices(Connection& connection,
                                                             const runtime::Clock& clock) {
    return run_one_time_migration(connection, kOneTimeMigrations[3], clock);
}

std::expected<void, DbError> migrate(Connection& connection, const runtime::Clock& clock) {
    auto transaction = Transaction::begin(connection, "BEGIN IMMEDIATE");
    if (!transaction) {
        return std::unexpected(std::move(transaction.error()));
    }
    // Every early return below leaves through the transaction's ROLLBACK.
    if (auto created = connection.exec(kSchema); !created) {
        return created;
    }
    // On a new file the script has already made the four price columns, so those steps find them
    // and the other seven of the eleven add theirs.
    for (const auto& added : kAddedColumns) {
        if (auto done = add_column_if_missing(connection, added.table, added.column, added.declared_type);
            !done) {
            return done;
        }
    }
    // The first three entries share the same UPDATE but have separate flags, so each runs once on
    // its own account. On a new file the UPDATEs match no rows, yet all four flags are stored and
    // the migrations do not run at later starts.
    for (const auto& migration : kOneTimeMigrations) {
        if (auto done = run_one_time_migration(connection, migration, clock); !done) {
            return done;
        }
    }
    return transaction->commit();
}

}  // namespace db
