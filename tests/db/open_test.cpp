/*
 * Opens database files in different starting states and checks the schema, the migrated rows and
 * the flags in settings that mark a migration as done. Fresh files are compared with one table of
 * expected columns, which also gives the column order an upgraded old file must reach. Other tests
 * call the migrations directly or count commits, to show that a run takes effect whole or not at
 * all. Where file bytes are compared, the Db or raw connection that wrote them is let go first.
 */
#include <map>

#include <gtest/gtest.h>

#include "db/db.h"
#include "db/schema.h"
#include "db_test_support.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"

namespace {

using db_test::rows;
using db_test::Rows;

// Column lists as PRAGMA table_info gives them: name, declared type, not-null, default, primary-key position.
const std::map<std::string, Rows> kFreshColumns = {
    {"user",
     {{"steam_id", "TEXT", "0", "NULL", "1"},
      {"persona_name", "TEXT", "1", "NULL", "0"},
      {"avatar_url", "TEXT", "1", "NULL", "0"},
      {"game_details_private", "INTEGER", "1", "0", "0"},
      {"created_at", "INTEGER", "1", "NULL", "0"}}},
    {"game_cache",
     {{"steam_id", "TEXT", "1", "NULL", "1"},
      {"app_id", "INTEGER", "1", "NULL", "2"},
      {"name", "TEXT", "1", "NULL", "0"},
      {"playtime_minutes", "INTEGER", "1", "0", "0"},
      {"icon_url", "TEXT", "0", "NULL", "0"},
      {"fetched_at", "INTEGER", "1", "NULL", "0"},
      {"last_played", "INTEGER", "0", "NULL", "0"},
      {"playtime_2weeks", "INTEGER", "0", "NULL", "0"}}},
    {"group_member",
     {{"steam_id", "TEXT", "0", "NULL", "1"},
      {"persona_name", "TEXT", "1", "NULL", "0"},
      {"avatar_url", "TEXT", "1", "NULL", "0"},
      {"added_at", "INTEGER", "1", "NULL", "0"}}},
    {"app_metadata",
     {{"app_id", "INTEGER", "0", "NULL", "1"},
      {"is_multiplayer", "INTEGER", "0", "NULL", "0"},
      {"category_ids", "TEXT", "0", "NULL", "0"},
      {"fetched_at", "INTEGER", "1", "NULL", "0"},
      {"price_cents", "INTEGER", "0", "NULL", "0"},
      {"price_currency", "TEXT", "0", "NULL", "0"},
      {"discount_percent", "INTEGER", "0", "NULL", "0"},
      {"price_fetched_at", "INTEGER", "0", "NULL", "0"},
      {"cover_url", "TEXT", "0", "NULL", "0"},
      {"header_url", "TEXT", "0", "NULL", "0"},
      {"tag_ids", "TEXT", "0", "NULL", "0"},
      {"hero_url", "TEXT", "0", "NULL", "0"},
      {"price_region", "TEXT", "0", "NULL", "0"}}},
    {"app_storage_requirement",
     {{"app_id", "INTEGER", "0", "NULL", "1"},
      {"bytes", "INTEGER", "0", "NULL", "0"},
      {"fetched_at", "INTEGER", "1", "NULL", "0"}}},
    {"speed_test_result",
     {{"id", "INTEGER", "0", "NULL", "1"},
      {"mbps", "REAL", "1", "NULL", "0"},
      {"measured_at", "INTEGER", "1", "NULL", "0"}}},
    {"client_identity",
     {{"client_id", "TEXT", "0", "NULL", "1"},
      {"created_at", "INTEGER", "1", "NULL", "0"},
      {"crowdsource_opt_out", "INTEGER", "1", "1", "0"}}},
    {"installation_submission",
     {{"app_id", "INTEGER", "0", "NULL", "1"},
      {"size_bytes", "INTEGER", "1", "NULL", "0"},
      {"submitted_at", "INTEGER", "1", "NULL", "0"}}},
    {"settings",
     {{"key", "TEXT", "0", "NULL", "1"},
      {"value", "TEXT", "1", "NULL", "0"},
      {"updated_at", "INTEGER", "1", "NULL", "0"}}},
    {"game_lighting",
     {{"app_id", "INTEGER", "0", "NULL", "1"},
      {"theme_json", "TEXT", "0", "NULL", "0"},
      {"auto_palette", "TEXT", "0", "NULL", "0"},
      {"updated_at", "INTEGER", "1", "NULL", "0"}}},
    {"game_first_seen",
     {{"app_id", "INTEGER", "0", "NULL", "1"}, {"first_seen", "INTEGER", "1", "NULL", "0"}}},
    {"lighting_calibration",
     {{"source", "TEXT", "1", "NULL", "1"},
      {"device_id", "TEXT", "1", "NULL", "2"},
      {"fan", "INTEGER", "1", "NULL", "3"},
      {"gain_r", "REAL", "1", "NULL", "0"},
      {"gain_g", "REAL", "1", "NULL", "0"},
      {"gain_b", "REAL", "1", "NULL", "0"}}},
    {"remote_devices",
     {{"id", "TEXT", "0", "NULL", "1"},
      {"name", "TEXT", "1", "NULL", "0"},
      {"platform", "TEXT", "1", "NULL", "0"},
      {"token_hash", "TEXT", "1", "NULL", "0"},
      {"paired_at", "INTEGER", "1", "NULL", "0"},
      {"last_seen_at", "INTEGER", "0", "NULL", "0"}}},
};

// The column name notnull is quoted because it is an SQLite keyword. A column without a default
// gives the text NULL, the same form the expected lists use.
Rows columns_of(db::Db& db, const std::string& table) {
    return rows(db,
                "SELECT name, type, \"notnull\", ifnull(dflt_value, 'NULL'), pk FROM pragma_table_info('" +
                    table + "')");
}

// Names alone, in table order, for upgraded files: an added column lands at the end, so the order
// shows the sequence in which columns were added.
Rows column_names(db::Db& db, const std::string& table) {
    return rows(db, "SELECT name FROM pragma_table_info('" + table + "')");
}

// Listed in the order the migrations store them, not merely as a set, because the query below
// sorts by rowid.
const Rows kAllFlags = {{"refetch_metadata_for_cover_art", "1"},
                        {"refetch_metadata_for_hero_art", "1"},
                        {"refetch_metadata_for_tags", "1"},
                        {"v0_14_14_clear_stale_null_prices", "1"}};

// The key of settings is text, so rowid is a separate number that grows with each insert here, and
// sorting by it gives insertion order.
const char* kFlagsQuery = "SELECT key, value FROM settings ORDER BY rowid";

class DbOpen : public ::testing::Test {
  protected:
    // Must stay above dir_, whose initializer uses it: members are initialized in the order they
    // are declared.
    test_support::TempHome home_;
    // This start value turns up again as updated_at of the flags, which shows that their time
    // comes from the clock passed in.
    test_support::FakeClock clock_{1'700'000'123};
    // Several levels deep, so that opening a fresh file also has to make the missing parent
    // folders.
    std::filesystem::path dir_ = home_.data_home() / "deep/nested/app";
};

TEST_F(DbOpen, FreshFileHasEveryTableIndexColumnAndFlag) {
    auto db = db::open(dir_, clock_);
    ASSERT_TRUE(db) << db.error().message();
    EXPECT_TRUE(std::filesystem::exists(dir_ / "lumenhaven.db"));

    // The expected list is built from the column map plus the one index, then sorted by name to
    // match the query's ORDER BY.
    Rows expected_objects;
    for (const auto& [table, columns] : kFreshColumns) {
        expected_objects.push_back({"table", table});
        EXPECT_EQ(columns_of(**db, table), columns) << table;
    }
    expected_objects.push_back({"index", "idx_game_cache_fetched"});
    std::sort(expected_objects.begin(), expected_objects.end(),
              [](const auto& a, const auto& b) { return a[1] < b[1]; });
    // The name filter drops SQLite's own objects, such as the automatic indexes behind text
    // primary keys.
    EXPECT_EQ(rows(**db, "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"),
              expected_objects);
    EXPECT_EQ(rows(**db, "SELECT name FROM pragma_index_info('idx_game_cache_fetched')"),
              (Rows{{"steam_id"}, {"fetched_at"}}));
    // key = 1 leaves out the rowid that SQLite appends to the index. The result 0, 1 means
    // steam_id ascending and fetched_at descending.
    EXPECT_EQ(rows(**db, "SELECT desc FROM pragma_index_xinfo('idx_game_cache_fetched') WHERE key = 1"),
              (Rows{{"0"}, {"1"}}));

    EXPECT_EQ(rows(**db, kFlagsQuery), kAllFlags);
    // DISTINCT giving a single row proves that all the flags were stored with the same time.
    EXPECT_EQ(rows(**db, "SELECT DISTINCT updated_at FROM settings"), (Rows{{"1700000123"}}));
}

TEST_F(DbOpen, ReopenChangesNothing) {
    {
        // The inner block closes this Db before the file is read below. The row it leaves is bait:
        // a repeated refetch migration would set 555 to 0, and a repeated price cleanup would
        // clear 777, since price_cents is NULL.
        auto db = db::open(dir_, clock_);
        ASSERT_TRUE(db);
        db_test::exec(
            **db, "INSERT INTO app_metadata (app_id, fetched_at, price_fetched_at) VALUES (10, 555, 777)");
    }
    // Gathers schema, flags and app rows into one list; the rows may differ in width, since they
    // are only compared with another snapshot. The ordering of schema and flags keeps the
    // comparison independent of storage order.
    const auto snapshot = [](db::Db& db) {
        Rows all = rows(db, "SELECT type, name, sql FROM sqlite_master ORDER BY name");
        for (const auto& r : rows(db, "SELECT key, value, updated_at FROM settings ORDER BY key")) {
            all.push_back(r);
        }
        for (const auto& r : rows(db, "SELECT app_id, fetched_at, price_fetched_at FROM app_metadata")) {
            all.push_back(r);
        }
        return all;
    };
    const std::string file_before = test_support::read_file(dir_ / "lumenhaven.db");
    auto first = db::open(dir_, clock_);
    ASSERT_TRUE(first);
    const Rows before = snapshot(**first);
    // Lets the first Db go, so that the second open starts from the file and not beside a live
    // connection.
    first->reset();

    // With the clock moved on, a flag written again would carry 1800000000 in place of 1700000123
    // and break the snapshot comparison.
    clock_.set_unix(1'800'000'000);
    auto second = db::open(dir_, clock_);
    ASSERT_TRUE(second) << second.error().message();
    EXPECT_EQ(snapshot(**second), before);
    // The stale-price migration did not run again: the row without a price keeps its fetch time.
    EXPECT_EQ(rows(**second, "SELECT fetched_at, price_fetched_at FROM app_metadata"),
              (Rows{{"555", "777"}}));
    // The Db has to be gone before the bytes are read, so that anything written on closing counts
    // too.
    second->reset();
    // Not a page was written, not even the header's change counter.
    EXPECT_TRUE(test_support::read_file(dir_ / "lumenhaven.db") == file_before);
}

// A file from before the art columns: price columns present, no cover/header/tags/hero/region, no
// playtime columns in game_cache, no flags yet.
const char* kOldFile = R"sql(
CREATE TABLE app_metadata (app_id INTEGER PRIMARY KEY, is_multiplayer INTEGER, category_ids TEXT,
    fetched_at INTEGER NOT NULL, price_cents INTEGER, price_currency TEXT, discount_percent INTEGER,
    price_fetched_at INTEGER);
CREATE TABLE game_cache (steam_id TEXT NOT NULL, app_id INTEGER NOT NULL, name TEXT NOT NULL,
    playtime_minutes INTEGER NOT NULL DEFAULT 0, icon_url TEXT, fetched_at INTEGER NOT NULL,
    PRIMARY KEY (steam_id, app_id));
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL, updated_at INTEGER NOT NULL);
INSERT INTO app_metadata (app_id, fetched_at, price_cents, price_fetched_at) VALUES (1, 111, NULL, 500);
INSERT INTO app_metadata (app_id, fetched_at, price_cents, price_fetched_at) VALUES (2, 222, 999, 600);
INSERT INTO game_cache (steam_id, app_id, name, fetched_at) VALUES ('7656', 1, 'One', 111);
)sql";

TEST_F(DbOpen, OldFileGainsColumnsInOrderAndMigrationsRun) {
    db_test::write_raw_file(dir_ / "lumenhaven.db", kOldFile);
    auto db = db::open(dir_, clock_);
    ASSERT_TRUE(db) << db.error().message();

    // The upgraded tables must match the fresh layout name for name. For game_cache that means
    // last_played and then playtime_2weeks after fetched_at, as SQLite appends added columns.
    for (const char* table : {"app_metadata", "game_cache"}) {
        Rows names;
        for (const auto& column : kFreshColumns.at(table)) {
            names.push_back({column[0]});
        }
        EXPECT_EQ(column_names(**db, table), names) << table;
    }
    // The refetch migrations set both fetch times, 111 and 222, to 0. App 1 has no price, so its
    // price time 500 becomes NULL; app 2 has price 999 and keeps 600.
    EXPECT_EQ(
        rows(**db,
             "SELECT app_id, fetched_at, price_cents, price_fetched_at FROM app_metadata ORDER BY app_id"),
        (Rows{{"1", "0", "NULL", "NULL"}, {"2", "0", "999", "600"}}));
    EXPECT_EQ(rows(**db, kFlagsQuery), kAllFlags);
    // The cached game survives the upgrade, and the columns added to its table read as NULL.
    EXPECT_EQ(rows(**db, "SELECT name, last_played, playtime_2weeks FROM game_cache"),
              (Rows{{"One", "NULL", "NULL"}}));
}

// Commits that db::migrate makes on a file, counted by SQLite's commit hook on a connection of the test's
// own.
int commits_of_migrate(const std::filesystem::path& file, const runtime::Clock& clock) {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    // The raw handle is passed on to SqlitePtr and is not closed by hand here; it stays in use
    // below only to set the hook.
    db::Connection connection{db::SqlitePtr(raw)};
    int commits = 0;
    // Set before migrating, so that no commit goes uncounted. SQLite hands the address of commits
    // back to the callback as its untyped argument.
    sqlite3_commit_hook(
        raw,
        [](void* count) {
            ++*static_cast<int*>(count);
            return 0;  // let the commit go on
        },
        &commits);
    auto migrated = db::migrate(connection, clock);
    EXPECT_TRUE(migrated) << migrated.error().message();
    return commits;
}

// A count of 1 means that tables, added columns and flags are stored in the same transaction; a
// commit per migration would give a higher number.
TEST_F(DbOpen, NewAndOldFilesAreMigratedInOneCommit) {
    // SQLite creates a missing file but not a missing folder, and commits_of_migrate opens the
    // file directly.
    std::filesystem::create_directories(dir_);
    EXPECT_EQ(commits_of_migrate(dir_ / "new.db", clock_), 1);
    db_test::write_raw_file(dir_ / "old.db", kOldFile);
    EXPECT_EQ(commits_of_migrate(dir_ / "old.db", clock_), 1);
}

TEST_F(DbOpen, FailedMigrationLeavesTheFileAsItWas) {
    // The third flag cannot be stored: the two migrations before it and the added columns are undone too.
    db_test::write_raw_file(dir_ / "lumenhaven.db", std::string(kOldFile) + R"sql(
CREATE TRIGGER refuse_flag BEFORE INSERT ON settings WHEN NEW.key = 'refetch_metadata_for_tags'
BEGIN SELECT RAISE(ABORT, 'flag refused'); END;
)sql");
    // Taken after the raw connection has closed, so it holds the old tables and the trigger, but
    // nothing from db::open.
    const std::string file_before = test_support::read_file(dir_ / "lumenhaven.db");
    auto failed = db::open(dir_, clock_);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "sqlite: flag refused");
    EXPECT_TRUE(test_support::read_file(dir_ / "lumenhaven.db") == file_before);

    // Once the flag can be stored, the next start runs everything.
    db_test::write_raw_file(dir_ / "lumenhaven.db", "DROP TRIGGER refuse_flag");
    auto db = db::open(dir_, clock_);
    ASSERT_TRUE(db) << db.error().message();
    // The cover and hero flags were accepted in the failed run before the tags flag was refused.
    // Had they stayed, their migrations would be skipped now.
    EXPECT_EQ(rows(**db, kFlagsQuery), kAllFlags);
    EXPECT_EQ(rows(**db, "SELECT app_id, fetched_at FROM app_metadata ORDER BY app_id"),
              (Rows{{"1", "0"}, {"2", "0"}}));
}

TEST_F(DbOpen, OneTimeMigrationUndoesItsUpdateWhenItsFlagIsRefused) {
    using Migration = std::expected<void, db::DbError> (*)(db::Connection&, const runtime::Clock&);
    // Same order as kAllFlags, because the final check reads the flags in insertion order.
    const Migration migrations[] = {db::migrate_refetch_cover_art, db::migrate_refetch_hero_art,
                                    db::migrate_refetch_tags, db::migrate_clear_stale_null_prices};
    auto db = db::open(dir_, clock_);
    ASSERT_TRUE(db);
    // Opening has already stored the flags, so they are removed to make the migrations due again.
    // The row inserted next has no price and nonzero times, so each migration would have something
    // to change.
    db_test::exec(**db, "DELETE FROM settings");
    db_test::exec(**db, "INSERT INTO app_metadata (app_id, fetched_at, price_fetched_at) VALUES (1, 5, 9)");
    db_test::exec(**db,
                  "CREATE TRIGGER refuse_flag BEFORE INSERT ON settings "
                  "BEGIN SELECT RAISE(ABORT, 'flag refused'); END");
    // Each migration is called directly here and not through db::open. RAISE(ABORT) undoes only
    // the statement that failed, so an update made before the refused flag has to be rolled back
    // by other means. The row must still read 5, 9 after each attempt.
    for (std::size_t i = 0; i < std::size(migrations); ++i) {
        auto ran = (*db)->with([&](db::Connection& c) { return migrations[i](c, clock_); });
        EXPECT_FALSE(ran) << i;
        EXPECT_EQ(rows(**db, "SELECT fetched_at, price_fetched_at FROM app_metadata"), (Rows{{"5", "9"}}))
            << i;
        EXPECT_EQ(rows(**db, "SELECT count(*) FROM settings"), (Rows{{"0"}})) << i;
    }

    db_test::exec(**db, "DROP TRIGGER refuse_flag");
    // Without the trigger the same calls go through: the refetch migrations turn 5 into 0, and the
    // price cleanup turns 9 into NULL.
    for (const Migration migration : migrations) {
        auto ran = (*db)->with([&](db::Connection& c) { return migration(c, clock_); });
        ASSERT_TRUE(ran) << ran.error().message();
    }
    EXPECT_EQ(rows(**db, "SELECT fetched_at, price_fetched_at FROM app_metadata"), (Rows{{"0", "NULL"}}));
    EXPECT_EQ(rows(**db, kFlagsQuery), kAllFlags);
}

// What counts is that the row exists, not its value: '0', an empty text and 'no' all skip the
// migration.
TEST_F(DbOpen, AnyFlagRowSkipsItsMigration) {
    db_test::write_raw_file(dir_ / "lumenhaven.db", std::string(kOldFile) + R"sql(
INSERT INTO settings VALUES ('refetch_metadata_for_cover_art', '0', 5);
INSERT INTO settings VALUES ('refetch_metadata_for_hero_art', '', 5);
INSERT INTO settings VALUES ('refetch_metadata_for_tags', 'no', 5);
INSERT INTO settings VALUES ('v0_14_14_clear_stale_null_prices', '0', 5);
)sql");
    auto db = db::open(dir_, clock_);
    ASSERT_TRUE(db) << db.error().message();
    // Both apps keep their original times, even app 1, whose missing price would otherwise have
    // its 500 cleared.
    EXPECT_EQ(rows(**db, "SELECT app_id, fetched_at, price_fetched_at FROM app_metadata ORDER BY app_id"),
              (Rows{{"1", "111", "500"}, {"2", "222", "600"}}));
    // The time 5 shows that the flag rows were neither replaced nor updated. The empty value stays
    // an empty text, which the helper keeps apart from NULL.
    EXPECT_EQ(rows(**db, "SELECT value, updated_at FROM settings ORDER BY rowid"),
              (Rows{{"0", "5"}, {"", "5"}, {"no", "5"}, {"0", "5"}}));
}

// SQLite compares column names without regard to case, so adding cover_url beside Cover_URL would
// fail as a duplicate and stop the open. The existing spelling is kept, and the missing columns
// follow it in their usual order.
TEST_F(DbOpen, ColumnPresentInOtherLetterCaseIsNotAddedAgain) {
    db_test::write_raw_file(dir_ / "lumenhaven.db", R"sql(
CREATE TABLE app_metadata (app_id INTEGER PRIMARY KEY, is_multiplayer INTEGER, category_ids TEXT,
    fetched_at INTEGER NOT NULL, price_cents INTEGER, price_currency TEXT, discount_percent INTEGER,
    price_fetched_at INTEGER, Cover_URL TEXT);
)sql");
    auto db = db::open(dir_, clock_);
    ASSERT_TRUE(db) << db.error().message();
    EXPECT_EQ(column_names(**db, "app_metadata"), (Rows{{"app_id"},
                                                        {"is_multiplayer"},
                                                        {"category_ids"},
                                                        {"fetched_at"},
                                                        {"price_cents"},
                                                        {"price_currency"},
                                                        {"discount_percent"},
                                                        {"price_fetched_at"},
                                                        {"Cover_URL"},
                                                        {"header_url"},
                                                        {"tag_ids"},
                                                        {"hero_url"},
                                                        {"price_region"}}));
}

TEST_F(DbOpen, FailuresCarryTheirKind) {
    // The data directory path is taken by a file: the folder cannot be made.
    test_support::write_file(home_.root() / "blocked", "x");
    // A path component that is a regular file cannot hold a folder, so this fails in the file
    // system and is reported as io, not as an SQLite error.
    auto io = db::open(home_.root() / "blocked" / "app", clock_);
    ASSERT_FALSE(io);
    EXPECT_EQ(io.error().kind(), db::DbError::Kind::io);
    EXPECT_TRUE(io.error().message().starts_with("io: ")) << io.error().message();

    // Not a database: the schema script is refused by SQLite.
    test_support::write_file(dir_ / "lumenhaven.db", std::string(4096, 'z'));
    auto sqlite = db::open(dir_, clock_);
    ASSERT_FALSE(sqlite);
    ASSERT_EQ(sqlite.error().kind(), db::DbError::Kind::sqlite);
    EXPECT_EQ(db_test::sqlite_code(sqlite.error()), SQLITE_NOTADB);
    EXPECT_EQ(sqlite.error().message(), "sqlite: file is not a database");
    // The code is the same one that a poisoned Db gives, so callers that need to tell the causes
    // apart have to look at kind().
    EXPECT_EQ(db::error_code(sqlite.error()), "db_error");
}

TEST_F(DbOpen, AddColumnReportsSqliteErrors) {
    auto db = db::open(dir_, clock_);
    ASSERT_TRUE(db);
    // Called under the lock on an opened database, so the table name is the only thing wrong.
    // SQLITE_ERROR is SQLite's general code, which also covers a missing table.
    auto result = (*db)->with(
        [](db::Connection& c) { return db::add_column_if_missing(c, "no_such_table", "x", "TEXT"); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), db::DbError::Kind::sqlite);
    EXPECT_EQ(db_test::sqlite_code(result.error()), SQLITE_ERROR);
}

}  // namespace
