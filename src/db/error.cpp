/*
 * Turns SQLite result codes into self-contained DbError values and renders the error kinds as
 * text, short in message() and with the codes in debug().
 */
#include "db/error.h"

#include <string>

#include <sqlite3.h>

namespace db {

// Prefers the connection's extended code and falls back to `rc` when there is no connection or it
// records no error.
DbError DbError::from_connection(sqlite3* connection, int rc) {
    SqliteError error;
    error.extended_code = connection != nullptr ? sqlite3_extended_errcode(connection) : rc;
    if (error.extended_code == SQLITE_OK) {
        error.extended_code = rc;
    }
    // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE, 2067, gives
    // 19, SQLITE_CONSTRAINT.
    error.code = error.extended_code & 0xff;
    error.message = connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(rc);
    return DbError(std::move(error));
}

std::string DbError::message() const {
    switch (kind()) {
        case Kind::sqlite:
            return "sqlite: " + sqlite()->message;
        case Kind::io:
            return "io: " + io()->message;
        case Kind::poisoned:
            break;
    }
    return "db lock poisoned";
}

std::string DbError::debug() const {
    switch (kind()) {
        case Kind::sqlite: {
            const auto& e = *sqlite();
            return "Sqlite(code " + std::to_string(e.code) + ", extended code " +
                   std::to_string(e.extended_code) + ": " + e.message + ")";
        }
        case Kind::io:
            return "Io(" + io()->message + ")";
        case Kind::poisoned:
            break;
    }
    return "Poisoned";
}

}  // namespace db
