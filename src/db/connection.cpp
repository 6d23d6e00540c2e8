/*
 * Wraps SQLite's C calls so that failures come back as DbError values and open work is undone on
 * scope exit. A connection prepares a statement; the caller binds parameters, steps, reads columns
 * while a row is ready, and resets before binding again. SQLite keeps its error details on the
 * connection, so they are copied out right after a failing call, before another call can overwrite
 * them. Transaction and Savepoint hold a pointer to the connection, which doubles as their "still
 * open" flag.
 */
#include "db/connection.h"

#include <utility>

#include <sqlite3.h>

namespace db {

// The v2 close also accepts a connection with unfinalized statements: SQLite then frees it when
// the last of them is finalized.
void SqliteCloser::operator()(sqlite3* connection) const noexcept {
    sqlite3_close_v2(connection);
}
// The result is dropped because it only repeats the failure of the last step, which step() has
// already returned.
void StatementFinalizer::operator()(sqlite3_stmt* statement) const noexcept {
    sqlite3_finalize(statement);
}

namespace {

const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "INTEGER";
        case SQLITE_FLOAT:
            return "REAL";
        case SQLITE_TEXT:
            return "TEXT";
        case SQLITE_BLOB:
            return "BLOB";
        default:
            return "NULL";
    }
}

}  // namespace

// Only SQLITE_OK counts as success here, so step() must sort out SQLITE_ROW and SQLITE_DONE
// itself.
std::expected<void, DbError> Statement::check(int rc) const {
    if (rc == SQLITE_OK) {
        return {};
    }
    return std::unexpected(DbError::from_connection(connection_, rc));
}

// Built by hand because SQLite sees no error in such a read. Text in the third column of a game
// query gives "column 2 (playtime_minutes) holds TEXT, expected INTEGER". SQLite can return a null
// name when memory runs out, hence the "?".
DbError Statement::mismatch(int column, const char* wanted) const {
    const char* name = sqlite3_column_name(statement_.get(), column);
    return SqliteError{SQLITE_MISMATCH, SQLITE_MISMATCH,
                       std::string("column ") + std::to_string(column) + " (" + (name ? name : "?") +
                           ") holds " + storage_class_name(sqlite3_column_type(statement_.get(), column)) +
                           ", expected " + wanted};
}

// SQLite refuses a bind with SQLITE_MISUSE while the statement is partway through its rows;
// reset() must come first.
std::expected<void, DbError> Statement::bind(int index, std::int64_t value) {
    return check(sqlite3_bind_int64(statement_.get(), index, value));
}

std::expected<void, DbError> Statement::bind(int index, double value) {
    return check(sqlite3_bind_double(statement_.get(), index, value));
}

std::expected<void, DbError> Statement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT copies the bytes, so the caller's buffer need not outlive the statement.
    return check(sqlite3_bind_text64(statement_.get(), index, value.data(), value.size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8));
}

std::expected<void, DbError> Statement::bind_null(int index) {
    return check(sqlite3_bind_null(statement_.get(), index));
}

// Column reads are valid only after this returns true, and only until the next step or reset.
std::expected<bool, DbError> Statement::step() {
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    return std::unexpected(DbError::from_connection(connection_, rc));
}

std::expected<void, DbError> Statement::run() {
    while (true) {
        auto row = step();
        if (!row) {
            return std::unexpected(std::move(row.error()));
        }
        if (!*row) {
            return {};
        }
    }
}

// Clearing the bindings makes a parameter that is not bound again NULL instead of the previous
// run's value. sqlite3_reset returns the error of the last step, so after a failed step this
// reports that failure again even though the statement has been reset.
std::expected<void, DbError> Statement::reset() {
    sqlite3_clear_bindings(statement_.get());
    return check(sqlite3_reset(statement_.get()));
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

// The type is tested before sqlite3_column_text, since that call may convert the value and make
// its type meaningless. The byte count is asked for after the text, so it measures the UTF-8 form,
// and passing it on keeps embedded zero bytes.
std::expected<std::string, DbError> Statement::text(int column) const {
    if (sqlite3_column_type(statement_.get(), column) != SQLITE_TEXT) {
        return std::unexpected(mismatch(column, "TEXT"));
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return std::string(bytes != nullptr ? bytes : "", static_cast<std::size_t>(size));
}

std::expected<std::int64_t, DbError> Statement::integer(int column) const {
    if (sqlite3_column_type(statement_.get(), column) != SQLITE_INTEGER) {
        return std::unexpected(mismatch(column, "INTEGER"));
    }
    return sqlite3_column_int64(statement_.get(), column);
}

// Integers beyond 2^53 in magnitude may be rounded when widened to a double.
std::expected<double, DbError> Statement::real(int column) const {
    const int type = sqlite3_column_type(statement_.get(), column);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
        return std::unexpected(mismatch(column, "REAL"));
    }
    return sqlite3_column_double(statement_.get(), column);
}

// NULL has to be caught first because text() would reject it as a mismatch. The nullopt is a
// successful result holding no value, not an error; the two functions below work the same way.
std::expected<std::optional<std::string>, DbError> Statement::optional_text(int column) const {
    if (is_null(column)) {
        return std::nullopt;
    }
    return text(column);
}

std::expected<std::optional<std::int64_t>, DbError> Statement::optional_integer(int column) const {
    if (is_null(column)) {
        return std::nullopt;
    }
    return integer(column);
}

std::expected<std::optional<double>, DbError> Statement::optional_real(int column) const {
    if (is_null(column)) {
        return std::nullopt;
    }
    return real(column);
}

// Rows are discarded, as no callback is given. The error text is taken from the connection rather
// than from sqlite3_exec's own message, which would have to be freed.
std::expected<void, DbError> Connection::exec(const std::string& sql) {
    const int rc = sqlite3_exec(connection_.get(), sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return std::unexpected(DbError::from_connection(connection_.get(), rc));
    }
    return {};
}

// Compiles only the first statement in `sql`; text after it is ignored because no tail pointer is
// passed. The explicit length means the view needs no terminating zero.
std::expected<Statement, DbError> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* raw_statement = nullptr;
    const int rc = sqlite3_prepare_v2(connection_.get(), sql.data(), static_cast<int>(sql.size()),
                                      &raw_statement, nullptr);
    StatementPtr statement(raw_statement);
    if (rc != SQLITE_OK) {
        return std::unexpected(DbError::from_connection(connection_.get(), rc));
    }
    if (!statement) {
        // Only white space or comments: SQLite gives no statement and no error.
        return std::unexpected(SqliteError{SQLITE_MISUSE, SQLITE_MISUSE, "empty statement"});
    }
    // The statement borrows the raw connection pointer for its error reports and does not own it.
    return Statement(std::move(statement), connection_.get());
}

// Later SELECTs leave this count alone, but another write replaces it, so read it under the same
// lock as the write it describes.
std::int64_t Connection::changes() const {
    return sqlite3_changes64(connection_.get());
}

// If BEGIN fails, no Transaction exists and nothing is rolled back. SQLite does not nest BEGIN, so
// work inside an open transaction needs a Savepoint. The connection must stay at its address while
// the object lives.
std::expected<Transaction, DbError> Transaction::begin(Connection& connection, const std::string& begin_sql) {
    if (auto begun = connection.exec(begin_sql); !begun) {
        return std::unexpected(std::move(begun.error()));
    }
    return Transaction(connection);
}

// The pointer is null after commit(), rollback() or a move, so the work is ended once. A
// destructor cannot return an error, so a failing ROLLBACK is ignored.
Transaction::~Transaction() {
    if (connection_ != nullptr) {
        (void)connection_->exec("ROLLBACK");
    }
}

// The pointer is cleared before COMMIT runs, so the destructor does nothing whatever the outcome,
// and a second call gets SQLITE_MISUSE.
std::expected<void, DbError> Transaction::commit() {
    Connection* connection = std::exchange(connection_, nullptr);
    if (connection == nullptr) {
        return std::unexpected(SqliteError{SQLITE_MISUSE, SQLITE_MISUSE, "transaction already ended"});
    }
    // This result already holds its own copy of the error, so the ROLLBACK below cannot replace
    // the reason for the failure.
    auto committed = connection->exec("COMMIT");
    if (!committed) {
        // A failed COMMIT can leave the transaction open; end it so the connection is usable again.
        (void)connection->exec("ROLLBACK");
    }
    return committed;
}

// Calling this after the transaction has ended succeeds and does nothing, unlike commit().
std::expected<void, DbError> Transaction::rollback() {
    Connection* connection = std::exchange(connection_, nullptr);
    if (connection == nullptr) {
        return {};
    }
    return connection->exec("ROLLBACK");
}

std::expected<Savepoint, DbError> Savepoint::begin(Connection& connection, std::string_view name) {
    std::string owned(name);
    if (auto begun = connection.exec("SAVEPOINT " + owned); !begun) {
        return std::unexpected(std::move(begun.error()));
    }
    return Savepoint(connection, std::move(owned));
}

// ROLLBACK TO undoes the work but leaves the savepoint on SQLite's stack, so RELEASE must follow
// to remove it.
Savepoint::~Savepoint() {
    if (connection_ != nullptr) {
        // Fails harmlessly when SQLite has already rolled back the whole transaction after an I/O error.
        (void)connection_->exec("ROLLBACK TO " + name_ + "; RELEASE " + name_);
    }
}

// Ends the object's duty before running the SQL, as Transaction::commit() does; a second call gets
// SQLITE_MISUSE.
std::expected<void, DbError> Savepoint::release() {
    Connection* connection = std::exchange(connection_, nullptr);
    if (connection == nullptr) {
        return std::unexpected(SqliteError{SQLITE_MISUSE, SQLITE_MISUSE, "savepoint already ended"});
    }
    auto released = connection->exec("RELEASE " + name_);
    if (!released) {
        // A RELEASE that commits can fail (a busy or full disk) and leave the work pending; undo it.
        (void)connection->exec("ROLLBACK TO " + name_ + "; RELEASE " + name_);
    }
    return released;
}

}  // namespace db
