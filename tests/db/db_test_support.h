#pragma once
// Reading a database back in tests, straight through SQLite's C interface under the Db lock.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/db.h"

namespace db_test {

using Rows = std::vector<std::vector<std::string>>;

// Every row of a query; each value as SQLite's text form, "NULL" for NULL.
inline Rows rows(db::Db& db, const std::string& sql) {
    auto result = db.with([&](db::Connection& c) -> std::expected<Rows, db::DbError> {
        sqlite3_stmt* statement = nullptr;
        if (const int rc = sqlite3_prepare_v2(c.raw(), sql.c_str(), -1, &statement, nullptr);
            rc != SQLITE_OK) {
            return std::unexpected(db::DbError::from_connection(c.raw(), rc));
        }
        Rows out;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> values;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = sqlite3_column_text(statement, i);
                values.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            out.push_back(std::move(values));
        }
        sqlite3_finalize(statement);
        return out;
    });
    EXPECT_TRUE(result) << sql << ": " << (result ? "" : result.error().message());
    return result ? *result : Rows{};
}

// The primary SQLite result code of an error, -1 for the other kinds.
inline int sqlite_code(const db::DbError& error) {
    const auto* cause = error.sqlite();
    return cause != nullptr ? cause->code : -1;
}

inline void exec(db::Db& db, const std::string& sql) {
    auto result = db.with([&](db::Connection& c) { return c.exec(sql); });
    ASSERT_TRUE(result) << sql << ": " << result.error().message();
}

// The user row that a sign-in as `steam_id` leaves.
inline void sign_in(db::Db& db, const std::string& steam_id) {
    exec(db, "INSERT INTO user (steam_id, persona_name, avatar_url, created_at) VALUES ('" + steam_id +
                 "', 'Me', 'https://a', 1)");
}

// Builds a database file by hand (an older program's file), outside any Db.
inline void write_raw_file(const std::filesystem::path& file, const std::string& sql) {
    std::filesystem::create_directories(file.parent_path());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(raw);
}

}  // namespace db_test
