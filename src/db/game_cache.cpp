#include "db/game_cache.h"

#include <limits>

namespace db {
namespace {

// A column that must hold an integer in [0, 2^32).
std::expected<std::uint32_t, DbError> u32_column(const Statement& row, int column) {
    auto value = row.integer(column);
    if (!value) {
        return std::unexpected(std::move(value.error()));
    }
    if (*value < 0 || *value > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(IoError{"game_cache column " + std::to_string(column) + " out of range"});
    }
    return static_cast<std::uint32_t>(*value);
}

std::expected<CachedGame, DbError> read_row(const Statement& row) {
    auto app_id = u32_column(row, 0);
    auto name = row.text(1);
    auto playtime = u32_column(row, 2);
    auto icon_url = row.optional_text(3);
    auto fetched_at = row.integer(4);
    auto last_played = row.optional_integer(5);
    auto two_weeks = row.is_null(6) ? std::expected<std::uint32_t, DbError>(0) : u32_column(row, 6);
    if (!app_id)
        return std::unexpected(std::move(app_id.error()));
    if (!name)
        return std::unexpected(std::move(name.error()));
    if (!playtime)
        return std::unexpected(std::move(playtime.error()));
    if (!icon_url)
        return std::unexpected(std::move(icon_url.error()));
    if (!fetched_at)
        return std::unexpected(std::move(fetched_at.error()));
    if (!last_played)
        return std::unexpected(std::move(last_played.error()));
    if (!two_weeks)
        return std::unexpected(std::move(two_weeks.error()));
    return CachedGame{*app_id,     std::move(*name), *playtime, std::move(*icon_url),
                      *fetched_at, *last_played,     *two_weeks};
}

std::expected<void, DbError> bind_game(Statement& insert, std::string_view steam_id, const CachedGame& g) {
    const auto bind_opt_text = [&](int i, const std::optional<std::string>& v) {
        return v ? insert.bind(i, std::string_view(*v)) : insert.bind_null(i);
    };
    const auto bind_opt_int = [&](int i, const std::optional<std::int64_t>& v) {
        return v ? insert.bind(i, *v) : insert.bind_null(i);
    };
    for (auto step :
         {insert.bind(1, steam_id), insert.bind(2, std::int64_t{g.app_id}),
          insert.bind(3, std::string_view(g.name)), insert.bind(4, std::int64_t{g.playtime_minutes}),
          bind_opt_text(5, g.icon_url), insert.bind(6, g.fetched_at), bind_opt_int(7, g.last_played),
          insert.bind(8, std::int64_t{g.playtime_2weeks})}) {
        if (!step) {
            return step;
        }
    }
    return {};
}

}  // namespace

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
        std::vector<CachedGame> games;
        while (true) {
            auto row = select->step();
            if (!row) {
                return std::unexpected(std::move(row.error()));
            }
            if (!*row) {
                return games;
            }
            auto game = read_row(*select);
            if (!game) {
                return std::unexpected(std::move(game.error()));
            }
            games.push_back(std::move(*game));
        }
    });
}

std::expected<std::optional<std::int64_t>, DbError> newest_cached_fetch(Db& db, std::string_view steam_id) {
    return db.with([&](Connection& c) -> std::expected<std::optional<std::int64_t>, DbError> {
        auto select = c.prepare("SELECT MAX(fetched_at) FROM game_cache WHERE steam_id = ?");
        if (!select) {
            return std::unexpected(std::move(select.error()));
        }
        if (auto bound = select->bind(1, steam_id); !bound) {
            return std::unexpected(std::move(bound.error()));
        }
        auto row = select->step();
        if (!row) {
            return std::unexpected(std::move(row.error()));
        }
        if (!*row) {
            return std::nullopt;
        }
        return select->optional_integer(0);
    });
}

std::expected<void, DbError> replace_cached_games(Db& db, std::string_view steam_id,
                                                  std::span<const CachedGame> games) {
    return db.with([&](Connection& c) -> std::expected<void, DbError> {
        auto transaction = Transaction::begin(c, "BEGIN DEFERRED");
        if (!transaction) {
            return std::unexpected(std::move(transaction.error()));
        }
        auto remove = c.prepare("DELETE FROM game_cache WHERE steam_id = ?");
        if (!remove) {
            return std::unexpected(std::move(remove.error()));
        }
        if (auto bound = remove->bind(1, steam_id); !bound) {
            return bound;
        }
        if (auto ran = remove->run(); !ran) {
            return ran;
        }
        auto insert = c.prepare(
            "INSERT INTO game_cache (steam_id, app_id, name, "
            "playtime_minutes, icon_url, fetched_at, last_played, "
            "playtime_2weeks) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        if (!insert) {
            return std::unexpected(std::move(insert.error()));
        }
        for (const CachedGame& game : games) {
            if (auto bound = bind_game(*insert, steam_id, game); !bound) {
                return bound;
            }
            if (auto ran = insert->run(); !ran) {
                return ran;
            }
            if (auto reset = insert->reset(); !reset) {
                return reset;
            }
        }
        // Any early return above leaves the transaction to roll back in its
        // destructor.
        return transaction->commit();
    });
}

std::optional<CachedGame> find_cached_game(std::vector<CachedGame> games, std::uint32_t app_id) {
    for (auto& game : games) {
        if (game.app_id == app_id) {
            return std::move(game);
        }
    }
    return std::nullopt;
}

}  // namespace db
