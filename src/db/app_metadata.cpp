/*
 * Stores and loads cached metadata of apps, one row per app id. A single column list feeds both
 * the SELECT and the INSERT, so bind_row on the way in and app_metadata_from_row on the way out
 * depend on the same order. Reading fetches a set of ids with one query; writing puts a batch into
 * one transaction, so either all its rows are kept or none. Numbers that do not fit their field
 * are reported as errors when read, not cut down.
 */
#include "db/app_metadata.h"

#include <limits>

#include "db/rows.h"

namespace db {
namespace {

// The order is a contract: a column's place here is its parameter number in bind_row and, less
// one, its index in app_metadata_from_row. `category_ids` is third, so it is bound as 3 and read
// as 2. A new column has to be added in all these places and as one more "?" in the upsert.
constexpr const char* kColumns =
    "app_id, is_multiplayer, category_ids, fetched_at, price_cents, price_currency, discount_percent, "
    "price_fetched_at, cover_url, header_url, tag_ids, hero_url, price_region";

// The column list between two pieces of SQL. Appended to a named string: g++ 12 misreads the bounds of a
// chain of temporaries here once the statement is inlined (-Warray-bounds).
std::string with_columns(std::string_view before, std::string_view after) {
    std::string sql;
    sql.append(before).append(kColumns).append(after);
    return sql;
}

DbError out_of_range(const char* column) {
    return IoError{std::string("app_metadata.") + column + " out of range"};
}

std::expected<void, DbError> bind_row(Statement& s, const AppMetadata& r) {
    // Keeps three states apart: unknown becomes NULL, false 0 and true 1.
    const std::optional<std::int64_t> multiplayer =
        r.is_multiplayer ? std::optional<std::int64_t>(*r.is_multiplayer ? 1 : 0) : std::nullopt;
    // The braced list is evaluated in full, left to right, before first_failure looks at it, so a
    // failed bind does not stop the later ones. Only the app id and `fetched_at` cannot be NULL.
    return first_failure({s.bind(1, std::int64_t{r.app_id}), bind_or_null(s, 2, multiplayer),
                          bind_or_null(s, 3, r.category_ids), s.bind(4, r.fetched_at),
                          bind_or_null(s, 5, r.price_cents), bind_or_null(s, 6, r.price_currency),
                          bind_or_null(s, 7, r.discount_percent), bind_or_null(s, 8, r.price_fetched_at),
                          bind_or_null(s, 9, r.cover_url), bind_or_null(s, 10, r.header_url),
                          bind_or_null(s, 11, r.tag_ids), bind_or_null(s, 12, r.hero_url),
                          bind_or_null(s, 13, r.price_region)});
}

}  // namespace

// Expects a row whose columns were selected in the order of kColumns; other statements must keep
// to that order to use it.
std::expected<AppMetadata, DbError> app_metadata_from_row(const Statement& row) {
    AppMetadata r;
    // Database integers have 64 bits, so the narrower fields are read into wide locals first and
    // checked before they are converted.
    std::int64_t app_id = 0;
    std::optional<std::int64_t> multiplayer;
    std::optional<std::int64_t> discount;
    if (auto read = first_failure(
            {take(row.integer(0), app_id), take(row.optional_integer(1), multiplayer),
             take(row.optional_text(2), r.category_ids), take(row.integer(3), r.fetched_at),
             take(row.optional_integer(4), r.price_cents), take(row.optional_text(5), r.price_currency),
             take(row.optional_integer(6), discount), take(row.optional_integer(7), r.price_fetched_at),
             take(row.optional_text(8), r.cover_url), take(row.optional_text(9), r.header_url),
             take(row.optional_text(10), r.tag_ids), take(row.optional_text(11), r.hero_url),
             take(row.optional_text(12), r.price_region)});
        !read) {
        return std::unexpected(std::move(read.error()));
    }
    // Without this check 4,294,967,296 would wrap to app 0 and -1 to app 4,294,967,295.
    if (app_id < 0 || app_id > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(out_of_range("app_id"));
    }
    r.app_id = static_cast<std::uint32_t>(app_id);
    // NULL leaves the field empty; any number other than 0 counts as true.
    if (multiplayer) {
        r.is_multiplayer = *multiplayer != 0;
    }
    if (discount) {
        if (*discount < std::numeric_limits<std::int32_t>::min() ||
            *discount > std::numeric_limits<std::int32_t>::max()) {
            return std::unexpected(out_of_range("discount_percent"));
        }
        r.discount_percent = static_cast<std::int32_t>(*discount);
    }
    return r;
}

// An id without a row is simply missing from the result, and an id given twice yields one row. The
// query sets no order, so callers have to match rows by `app_id` and not by position.
std::expected<std::vector<AppMetadata>, DbError> read_app_metadata(Db& db,
                                                                   std::span<const std::uint32_t> ids) {
    if (ids.empty()) {
        return std::vector<AppMetadata>{};
    }
    // One placeholder is made per id. SQLite limits the parameters of a statement, so a very long
    // list has to be split by the caller.
    const std::string sql =
        with_columns("SELECT ", " FROM app_metadata WHERE app_id IN (" + placeholders(ids.size()) + ")");
    return db.with([&](Connection& c) -> std::expected<std::vector<AppMetadata>, DbError> {
        auto select = c.prepare(sql);
        if (!select) {
            return std::unexpected(std::move(select.error()));
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Parameters are numbered from 1, unlike result columns, which start at 0.
            if (auto bound = select->bind(static_cast<int>(i + 1), std::int64_t{ids[i]}); !bound) {
                return std::unexpected(std::move(bound.error()));
            }
        }
        return read_rows(*select, app_metadata_from_row);
    });
}

std::expected<void, DbError> upsert_app_metadata(Db& db, std::span<const AppMetadata> rows) {
    if (rows.empty()) {
        return {};
    }
    return db.write([&](Connection& c) -> std::expected<void, DbError> {
        // Begun before the first insert so that a failure halfway through the batch does not leave
        // some rows new and others old.
        auto transaction = Transaction::begin(c, "BEGIN DEFERRED");
        if (!transaction) {
            return std::unexpected(std::move(transaction.error()));
        }
        // On a conflict every column but the key is overwritten, also with NULL: a row passed
        // without a price erases the stored price. Callers therefore have to supply complete rows.
        // If an app occurs twice in the batch, the later row wins.
        auto insert = c.prepare(with_columns(
            "INSERT INTO app_metadata (",
            ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(app_id) DO UPDATE SET "
            "is_multiplayer = excluded.is_multiplayer, category_ids = excluded.category_ids, "
            "fetched_at = excluded.fetched_at, price_cents = excluded.price_cents, "
            "price_currency = excluded.price_currency, discount_percent = excluded.discount_percent, "
            "price_fetched_at = excluded.price_fetched_at, cover_url = excluded.cover_url, "
            "header_url = excluded.header_url, tag_ids = excluded.tag_ids, hero_url = excluded.hero_url, "
            "price_region = excluded.price_region"));
        if (!insert) {
            return std::unexpected(std::move(insert.error()));
        }
        // One prepared statement serves the whole batch. bind_row sets all 13 parameters each
        // time, so no value of the previous row can carry over.
        if (auto inserted = run_for_each(*insert, rows, bind_row); !inserted) {
            return inserted;
        }
        // An early return above leaves the transaction to roll back in its destructor.
        return transaction->commit();
    });
}

}  // namespace db
