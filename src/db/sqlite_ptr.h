#pragma once
// Owning handles for SQLite's C objects. Nothing else calls sqlite3_close or sqlite3_finalize.

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

struct SqliteCloser {
    void operator()(sqlite3* connection) const noexcept;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept;
};

using SqlitePtr = std::unique_ptr<sqlite3, SqliteCloser>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

}  // namespace db
