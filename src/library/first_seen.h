#pragma once
// Table game_first_seen: when each owned app was first seen on this
// installation (0 for the games owned when the first library was loaded). Rows
// are only ever added.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "db/db.h"

namespace library {

struct FirstSeen {
    std::uint32_t app_id = 0;
    std::int64_t first_seen = 0;

    bool operator==(const FirstSeen&) const = default;
};

// Adds the ids that have no row, all with 0 when the table was empty and with
// now otherwise, in one transaction; on failure nothing is added.
[[nodiscard]] std::expected<void, db::DbError> seed_first_seen(db::Db& db,
                                                               std::span<const std::uint32_t> app_ids);

// Every row, in the order the table yields them.
[[nodiscard]] std::expected<std::vector<FirstSeen>, db::DbError> read_first_seen(db::Db& db);

// [{"app_id":N,"first_seen":T},...]
[[nodiscard]] nlohmann::ordered_json to_json(const std::vector<FirstSeen>& rows);

}  // namespace library
