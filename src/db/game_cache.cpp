/*
 * Stores and loads the cached game list of one Steam user. A read runs one SELECT under the
 * database lock and turns its rows into structs, failing on a value of the wrong type or range. A
 * write swaps the user's whole list inside one transaction, so readers see the old list or the new
 * one. Columns are matched by position, so the SQL texts and the two row helpers must change
 * together.
 */
#include "db/game_cache.h"

#include <limits>

#include "db/rows.h"

namespace db {
namespace {

// A column that must hold an integer in [0, 2^32).
std::expected<std::uint32_t, DbError> u32_column(const Statement& row, int column) {
    // The range is tested before the cast, which would otherwise wrap silently: 4294967296 would
    // become 0 and -1 would become 4294967295. Out of range is reported as an IoError, while a
    // wrong storage class keeps the SQLite mismatch error.
    auto value = row.integer(column);
    if (!value) {
        return std::unexpected(std::move(value.error()));
    }
    if (*value < 0 || *value > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(IoError{"game_cache column " + std::to_string(column) + " out of range"});
    }
    return static_cast<std::uint32_t>(*value);
}

// Indexes follow the SELECT in read_cached_games. The braced list is evaluated in full, left to
// right, before first_failure looks at it, so later columns are read even when an earlier one
// fails. A NULL playtime_2weeks reads as 0, whereas a NULL app_id or playtime_minutes is an error.
std::expected<CachedGame, DbError> read_row(const Statement& row) {
    CachedGame game;
    if (auto read = first_failure(
            {take(u32_column(row, 0), game.app_id), take(row.text(1), game.name),
             take(u32_column(row, 2), game.playtime_minutes), take(row.optional_text(3), game.icon_url),
             take(row.integer(4), game.fetched_at), take(row.optional_integer(5), game.last_played),
             take(row.is_null(6) ? std::expected<std::uint32_t, DbError>(0) : u32_column(row, 6),
                  game.playtime_2weeks)});
        !read) {
        return std::unexpected(std::move(read.error()));
    }
    return game;
}

// Positions follow the INSERT's column list, where steam_id comes first, so they are not the read
// indexes plus one throughout. The widening to int64 selects the integer overload of bind; a
// 32-bit unsigned value would be ambiguous between int64 and double.
std::expected<void, DbError> bind_game(Statement& insert, std::string_view steam_id, const CachedGame& g) {
    return first_failure(
        {insert.bind(1, steam_id), insert.bind(2, std::int64_t{g.app_id}),
         insert.bind(3, std::string_view(g.name)), insert.bind(4, std::int64_t{g.playtime_minutes}),
         bind_or_null(insert, 5, g.icon_url), insert.bind(6, g.fetched_at),
         bind_or_null(insert, 7, g.last_played), insert.bind(8, std::int64_t{g.playtime_2weeks})});
}

}  // namespace

// NOCASE folds ASCII letters only, so "apple" sorts before "Banana", but accented letters are
// still compared by their bytes.
std::expected<std::vector<CachedGame>, DbError> read_cached_games(Db& db, std::string_view steam_id) {
    return db.with([&](Connection& c) -> std::expected<std::vector<CachedGame>, DbError> {
        auto select = c.prepare(
            "SELECT app_id, name, playtime_minutes, icon_url, fetched_at, "
            "last_played, playtime_2weeks FROM "
            "game_cache WHERE steam_id = ? ORDER BY name COLLATE NOCASE");
        if (!select) {
            return std::unexpected(std::move(select.error()));
        }
        if (auto bound = select->bind(1, steam_id); !bound) {
            return std::unexpected(std::move(bound.error()));
        }
        return read_rows(*select, read_row);
    });
}

// An empty `games` still runs the DELETE and commits, leaving the user with no cached games. Other
// users' rows are untouched.
std::expected<void, DbError> replace_cached_games(Db& db, std::string_view steam_id,
                                                  std::span<const CachedGame> games) {
    return db.write([&](Connection& c) -> std::expected<void, DbError> {
        auto transaction = Transaction::begin(c, "BEGIN DEFERRED");
        if (!transaction) {
            return std::unexpected(std::move(transaction.error()));
        }
        if (auto removed = run_once(c, "DELETE FROM game_cache WHERE steam_id = ?", steam_id); !removed) {
            return removed;
        }
        auto insert = c.prepare(
            "INSERT INTO game_cache (steam_id, app_id, name, "
            "playtime_minutes, icon_url, fetched_at, last_played, "
            "playtime_2weeks) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        if (!insert) {
            return std::unexpected(std::move(insert.error()));
        }
        const auto bind = [steam_id](Statement& statement, const CachedGame& game) {
            return bind_game(statement, steam_id, game);
        };
        if (auto inserted = run_for_each(*insert, games, bind); !inserted) {
            return inserted;
        }
        // Any early return above leaves the transaction to roll back in its
        // destructor.
        return transaction->commit();
    });
}

// Takes the vector by value so the match can be moved out of it; callers done with their list can
// move it in to avoid a copy. The first match wins.
std::optional<CachedGame> find_cached_game(std::vector<CachedGame> games, std::uint32_t app_id) {
    for (auto& game : games) {
        if (game.app_id == app_id) {
            return std::move(game);
        }
    }
    return std::nullopt;
}

}  // namespace db
