#pragma once
// The database module's error. Every module that wraps it reports the code "db_error".

#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace db {

// What SQLite said: the primary and extended result codes and the message.
struct SqliteError {
    int code = 0;
    int extended_code = 0;
    std::string message;
};

// An operating-system I/O failure, kept as its text.
struct IoError {
    std::string message;
};

struct Poisoned {};

class DbError {
  public:
    enum class Kind { sqlite, io, poisoned };

    DbError(SqliteError cause) : cause_(std::move(cause)) {}
    DbError(IoError cause) : cause_(std::move(cause)) {}
    DbError(Poisoned cause) : cause_(cause) {}

    // The last error of a connection, as SQLite reports it after a failed call that returned `rc`.
    [[nodiscard]] static DbError from_connection(sqlite3* connection, int rc);
    [[nodiscard]] static DbError poisoned() { return DbError(Poisoned{}); }

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(cause_.index()); }
    // The wrapped cause; null for Poisoned.
    [[nodiscard]] const SqliteError* sqlite() const { return std::get_if<SqliteError>(&cause_); }
    [[nodiscard]] const IoError* io() const { return std::get_if<IoError>(&cause_); }

    // "sqlite: ...", "io: ..." or "db lock poisoned".
    [[nodiscard]] std::string message() const;
    // "Sqlite(...)", "Io(...)" or "Poisoned".
    [[nodiscard]] std::string debug() const;

  private:
    std::variant<SqliteError, IoError, Poisoned> cause_;
};

// Every case is reported to the page as "db_error".
[[nodiscard]] constexpr std::string_view error_code(const DbError&) {
    return "db_error";
}

}  // namespace db
