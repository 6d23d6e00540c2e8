#pragma once
// The shapes every table reader and writer shares over a Statement: binding and reading several columns
// with the first failure winning, walking the rows of a select, writing one row, and running one insert for
// many records.
// Like the Statement itself, these run only while the Db lock is held.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "db/error.h"

namespace db {

// The first failure among steps already evaluated (binds, column takes), or success.
[[nodiscard]] std::expected<void, DbError> first_failure(
    std::initializer_list<std::expected<void, DbError>> steps);

// "?,?,?": the placeholders of an IN list of `count` values.
[[nodiscard]] std::string placeholders(std::size_t count);

// Binds the value, or NULL when there is none.
[[nodiscard]] std::expected<void, DbError> bind_or_null(Statement& statement, int index,
                                                        const std::optional<std::string>& value);
template <std::integral T>
[[nodiscard]] std::expected<void, DbError> bind_or_null(Statement& statement, int index,
                                                        const std::optional<T>& value) {
    return value ? statement.bind(index, static_cast<std::int64_t>(*value)) : statement.bind_null(index);
}

// The value at placeholder `index`: NULL for an empty optional.
[[nodiscard]] inline std::expected<void, DbError> bind_value(Statement& statement, int index,
                                                             std::string_view value) {
    return statement.bind(index, value);
}
[[nodiscard]] inline std::expected<void, DbError> bind_value(Statement& statement, int index,
                                                             std::int64_t value) {
    return statement.bind(index, value);
}
[[nodiscard]] inline std::expected<void, DbError> bind_value(Statement& statement, int index, double value) {
    return statement.bind(index, value);
}
template <class T>
[[nodiscard]] std::expected<void, DbError> bind_value(Statement& statement, int index,
                                                      const std::optional<T>& value) {
    return bind_or_null(statement, index, value);
}

namespace detail {

// What `use` gives for the statement of `sql`, or the failure to prepare it.
template <class Use>
[[nodiscard]] std::invoke_result_t<Use&, Statement&> with_statement(Connection& connection,
                                                                    std::string_view sql, Use&& use) {
    auto statement = connection.prepare(sql);
    if (!statement) {
        return std::unexpected(std::move(statement.error()));
    }
    return use(*statement);
}

}  // namespace detail

// Prepares `sql`, binds `values` to its placeholders in order and runs it once: the write of one row.
template <class... Values>
[[nodiscard]] std::expected<void, DbError> run_once(Connection& connection, std::string_view sql,
                                                    const Values&... values) {
    return detail::with_statement(connection, sql, [&](Statement& statement) {
        int index = 0;
        if (auto bound = first_failure({bind_value(statement, ++index, values)...}); !bound) {
            return bound;
        }
        return statement.run();
    });
}

// Moves a column read into `into`, or gives its error: lets a row reader list its columns in one
// first_failure.
template <class T>
[[nodiscard]] std::expected<void, DbError> take(std::expected<T, DbError> read, T& into) {
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    into = std::move(*read);
    return {};
}

// Steps through every row, handing the statement on each to `visit` (returning std::expected<void, DbError>);
// the first failure, of a step or of `visit`, stops the walk.
template <class Visit>
[[nodiscard]] std::expected<void, DbError> for_each_row(Statement& statement, Visit&& visit) {
    while (true) {
        auto row = statement.step();
        if (!row) {
            return std::unexpected(std::move(row.error()));
        }
        if (!*row) {
            return {};
        }
        if (auto visited = visit(std::as_const(statement)); !visited) {
            return visited;
        }
    }
}

// What a row reader (const Statement& -> std::expected<Row, DbError>) gives for one row.
template <class Read>
using RowOf = typename std::invoke_result_t<Read&, const Statement&>::value_type;

// Every row as `read` gives it, in the statement's order.
template <class Read>
[[nodiscard]] std::expected<std::vector<RowOf<Read>>, DbError> read_rows(Statement& statement, Read&& read) {
    std::vector<RowOf<Read>> rows;
    auto walked = for_each_row(statement, [&](const Statement& row) -> std::expected<void, DbError> {
        auto value = read(row);
        if (!value) {
            return std::unexpected(std::move(value.error()));
        }
        rows.push_back(std::move(*value));
        return {};
    });
    if (!walked) {
        return std::unexpected(std::move(walked.error()));
    }
    return rows;
}

// The first row as `read` gives it; nothing when the statement gives no row. Later rows are not read.
template <class Read>
[[nodiscard]] std::expected<std::optional<RowOf<Read>>, DbError> read_first(Statement& statement,
                                                                            Read&& read) {
    auto row = statement.step();
    if (!row) {
        return std::unexpected(std::move(row.error()));
    }
    if (!*row) {
        return std::nullopt;
    }
    auto value = read(std::as_const(statement));
    if (!value) {
        return std::unexpected(std::move(value.error()));
    }
    return std::optional<RowOf<Read>>(std::move(*value));
}

// Every row that `sql` (no placeholder) selects, as `read` gives it.
template <class Read>
[[nodiscard]] std::expected<std::vector<RowOf<Read>>, DbError> read_all_rows(Connection& connection,
                                                                             std::string_view sql,
                                                                             Read&& read) {
    return detail::with_statement(connection, sql,
                                  [&](Statement& select) { return read_rows(select, read); });
}

// The first row that `sql` (no placeholder) selects, as `read` gives it; nothing when it selects none.
template <class Read>
[[nodiscard]] std::expected<std::optional<RowOf<Read>>, DbError> read_first_row(Connection& connection,
                                                                                std::string_view sql,
                                                                                Read&& read) {
    return detail::with_statement(connection, sql,
                                  [&](Statement& select) { return read_first(select, read); });
}

namespace detail {

template <class Key, class Read>
[[nodiscard]] std::expected<std::optional<RowOf<Read>>, DbError> read_by(Connection& connection,
                                                                         std::string_view sql, Key key,
                                                                         Read& read) {
    return with_statement(connection, sql,
                          [&](Statement& select) -> std::expected<std::optional<RowOf<Read>>, DbError> {
                              if (auto bound = select.bind(1, key); !bound) {
                                  return std::unexpected(std::move(bound.error()));
                              }
                              return read_first(select, read);
                          });
}

}  // namespace detail

// The row that `sql` (one placeholder, bound to `key`) selects, as `read` gives it; nothing when it selects
// none.
template <class Read>
[[nodiscard]] std::expected<std::optional<RowOf<Read>>, DbError> read_by_key(Connection& connection,
                                                                             std::string_view sql,
                                                                             std::int64_t key, Read&& read) {
    return detail::read_by(connection, sql, key, read);
}
template <class Read>
[[nodiscard]] std::expected<std::optional<RowOf<Read>>, DbError> read_by_key(Connection& connection,
                                                                             std::string_view sql,
                                                                             std::string_view key,
                                                                             Read&& read) {
    return detail::read_by(connection, sql, key, read);
}

// Runs the statement once per item: `bind(statement, item)` (returning std::expected<void, DbError>), run,
// reset. The first failure stops; the caller's transaction decides what stays.
template <class Items, class Bind>
[[nodiscard]] std::expected<void, DbError> run_for_each(Statement& statement, const Items& items,
                                                        Bind&& bind) {
    for (const auto& item : items) {
        if (auto bound = bind(statement, item); !bound) {
            return bound;
        }
        if (auto ran = statement.run(); !ran) {
            return ran;
        }
        if (auto reset = statement.reset(); !reset) {
            return reset;
        }
    }
    return {};
}

}  // namespace db
