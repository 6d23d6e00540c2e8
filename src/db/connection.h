#pragma once
// A thin layer over one SQLite connection: batches, prepared statements with typed column reads, and a
// transaction and a savepoint that roll back unless committed or released. The connection is opened without
// SQLite's own mutex, so every object here may only be used (and destroyed) while the Db lock is held.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "db/error.h"
#include "db/sqlite_ptr.h"

namespace db {

class Statement {
  public:
    Statement(StatementPtr statement, sqlite3* connection)
        : statement_(std::move(statement)), connection_(connection) {}

    // Parameters count from 1, as in SQL text.
    [[nodiscard]] std::expected<void, DbError> bind(int index, std::int64_t value);
    [[nodiscard]] std::expected<void, DbError> bind(int index, double value);
    [[nodiscard]] std::expected<void, DbError> bind(int index, std::string_view value);
    [[nodiscard]] std::expected<void, DbError> bind_null(int index);

    // One step: true when a row is ready, false when the statement has finished.
    [[nodiscard]] std::expected<bool, DbError> step();
    // Steps to the end, ignoring any rows.
    [[nodiscard]] std::expected<void, DbError> run();
    // Ready to run again with new parameters.
    [[nodiscard]] std::expected<void, DbError> reset();

    // Column reads count from 0. A value of another storage class than asked for is an SQLite mismatch
    // error (SQLite would otherwise convert it silently); the optional forms also accept NULL.
    [[nodiscard]] std::expected<std::string, DbError> text(int column) const;
    [[nodiscard]] std::expected<std::int64_t, DbError> integer(int column) const;
    // REAL, or INTEGER widened.
    [[nodiscard]] std::expected<double, DbError> real(int column) const;
    [[nodiscard]] std::expected<std::optional<std::string>, DbError> optional_text(int column) const;
    [[nodiscard]] std::expected<std::optional<std::int64_t>, DbError> optional_integer(int column) const;
    [[nodiscard]] std::expected<std::optional<double>, DbError> optional_real(int column) const;
    [[nodiscard]] bool is_null(int column) const;

  private:
    [[nodiscard]] std::expected<void, DbError> check(int rc) const;
    [[nodiscard]] DbError mismatch(int column, const char* wanted) const;

    StatementPtr statement_;
    sqlite3* connection_;
};

class Connection {
  public:
    explicit Connection(SqlitePtr connection) : connection_(std::move(connection)) {}

    // Runs a batch of statements in order; the first failure stops it, earlier statements keep their effect.
    [[nodiscard]] std::expected<void, DbError> exec(const std::string& sql);
    [[nodiscard]] std::expected<Statement, DbError> prepare(std::string_view sql);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    [[nodiscard]] std::int64_t changes() const;
    [[nodiscard]] sqlite3* raw() const { return connection_.get(); }

  private:
    SqlitePtr connection_;
};

// BEGIN on creation; ROLLBACK on destruction unless commit() succeeded.
class Transaction {
  public:
    [[nodiscard]] static std::expected<Transaction, DbError> begin(
        Connection& connection, const std::string& begin_sql = "BEGIN DEFERRED");
    Transaction(Transaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    [[nodiscard]] std::expected<void, DbError> commit();
    // Ends the transaction with ROLLBACK now.
    [[nodiscard]] std::expected<void, DbError> rollback();

  private:
    explicit Transaction(Connection& connection) : connection_(&connection) {}
    Connection* connection_;  // null once ended
};

// SAVEPOINT on creation: a unit of work that is undone on its own, whether or not a transaction encloses it
// (outside one it is a transaction of its own). Destruction without release() rolls back to the savepoint and
// releases it, so the enclosing transaction goes on without the work. The name is formatted into the SQL, so
// it must be a constant of this program.
class Savepoint {
  public:
    [[nodiscard]] static std::expected<Savepoint, DbError> begin(Connection& connection,
                                                                 std::string_view name);
    Savepoint(Savepoint&& other) noexcept
        : connection_(std::exchange(other.connection_, nullptr)), name_(std::move(other.name_)) {}
    Savepoint& operator=(Savepoint&&) = delete;
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    ~Savepoint();

    // Keeps the work: it becomes part of the enclosing transaction, or is committed when there is none.
    [[nodiscard]] std::expected<void, DbError> release();

  private:
    Savepoint(Connection& connection, std::string name) : connection_(&connection), name_(std::move(name)) {}
    Connection* connection_;  // null once released or undone
    std::string name_;
};

}  // namespace db
