#pragma once
// Table game_cache: each Steam user's owned games as Steam last reported them,
// replaced whole per fetch.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.h"

namespace db {

struct CachedGame {
    std::uint32_t app_id = 0;
    std::string name;
    std::uint32_t playtime_minutes = 0;
    std::optional<std::string> icon_url;
    std::int64_t fetched_at = 0;
    std::optional<std::int64_t> last_played;
    std::uint32_t playtime_2weeks = 0;  // a NULL column reads as 0

    bool operator==(const CachedGame&) const = default;
};

// Every cached game of the Steam id, by name without regard to ASCII case. A
// NULL or out-of-range app_id, name, playtime_minutes or fetched_at is an
// error.
[[nodiscard]] std::expected<std::vector<CachedGame>, DbError> read_cached_games(Db& db,
                                                                                std::string_view steam_id);

// Replaces the Steam id's rows with `games` in one transaction (all or
// nothing).
[[nodiscard]] std::expected<void, DbError> replace_cached_games(Db& db, std::string_view steam_id,
                                                                std::span<const CachedGame> games);

// The first entry with the app id.
[[nodiscard]] std::optional<CachedGame> find_cached_game(std::vector<CachedGame> games, std::uint32_t app_id);

}  // namespace db
