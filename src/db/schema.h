#pragma once
// The schema script and the migrations that bring an older database file up to date. Run once at start-up
// by db::open, in this order: the script, the add-column steps, the one-time migrations, all in one
// transaction: every commit costs disk syncs, so one commit in place of one per statement keeps the first
// start on a new file short.

#include <array>
#include <expected>
#include <string_view>

#include "db/connection.h"
#include "runtime/async/clock.h"

namespace db {

// Thirteen tables and one index, each created only when missing.
extern const char* const kSchema;

struct AddedColumn {
    std::string_view table;
    std::string_view column;
    std::string_view declared_type;
};

// In the order they run; each new column goes to the end of its table.
inline constexpr std::array<AddedColumn, 11> kAddedColumns{{
    {"app_metadata", "price_cents", "INTEGER"},
    {"app_metadata", "price_currency", "TEXT"},
    {"app_metadata", "discount_percent", "INTEGER"},
    {"app_metadata", "price_fetched_at", "INTEGER"},
    {"game_cache", "last_played", "INTEGER"},
    {"app_metadata", "cover_url", "TEXT"},
    {"app_metadata", "header_url", "TEXT"},
    {"app_metadata", "tag_ids", "TEXT"},
    {"app_metadata", "hero_url", "TEXT"},
    {"app_metadata", "price_region", "TEXT"},
    {"game_cache", "playtime_2weeks", "INTEGER"},
}};

// Adds the column unless the table already has one of that name. Names compare without regard to ASCII case,
// as SQLite itself compares them: a column that differs only in case would make ALTER TABLE fail on every
// start. Table, column and type are formatted into the SQL, so they must be constants of this program.
[[nodiscard]] std::expected<void, DbError> add_column_if_missing(Connection& connection,
                                                                 std::string_view table,
                                                                 std::string_view column,
                                                                 std::string_view declared_type);

// One-time data migrations, each guarded by a flag row in table settings: a row under the flag key, whatever
// its value, means done. Each runs its UPDATE and stores its flag under one savepoint, so a failure undoes
// both and the migration runs again at the next start.
struct OneTimeMigration {
    std::string_view flag_key;
    std::string_view statement;
};

inline constexpr std::array<OneTimeMigration, 4> kOneTimeMigrations{{
    {"refetch_metadata_for_cover_art", "UPDATE app_metadata SET fetched_at = 0"},
    {"refetch_metadata_for_hero_art", "UPDATE app_metadata SET fetched_at = 0"},
    {"refetch_metadata_for_tags", "UPDATE app_metadata SET fetched_at = 0"},
    {"v0_14_14_clear_stale_null_prices",
     "UPDATE app_metadata SET price_fetched_at = NULL WHERE price_cents IS NULL"},
}};

[[nodiscard]] std::expected<void, DbError> run_one_time_migration(Connection& connection,
                                                                  const OneTimeMigration& migration,
                                                                  const runtime::Clock& clock);
[[nodiscard]] std::expected<void, DbError> migrate_refetch_cover_art(Connection& connection,
                                                                     const runtime::Clock& clock);
[[nodiscard]] std::expected<void, DbError> migrate_refetch_hero_art(Connection& connection,
                                                                    const runtime::Clock& clock);
[[nodiscard]] std::expected<void, DbError> migrate_refetch_tags(Connection& connection,
                                                                const runtime::Clock& clock);
[[nodiscard]] std::expected<void, DbError> migrate_clear_stale_null_prices(Connection& connection,
                                                                           const runtime::Clock& clock);

// The script, then every add-column step, then every one-time migration, in one immediate transaction (the
// write lock is taken up front, waiting out another writer within the busy timeout). The first failure stops
// and rolls it all back, leaving the file as it was. A file that is already up to date gets no write.
[[nodiscard]] std::expected<void, DbError> migrate(Connection& connection, const runtime::Clock& clock);

}  // namespace db
