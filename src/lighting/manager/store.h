#pragma once
// The lighting rows of the database: a game's own theme (game_lighting.theme_json) and the stored
// calibration (lighting_calibration).

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "db/error.h"
#include "lighting/calibration.h"
#include "lighting/theme.h"

namespace db {
class Db;
}

namespace lighting {

// The game's stored theme when it reads and is valid; none for no row, NULL, a bad text or any failure.
[[nodiscard]] std::optional<Theme> load_app_theme(db::Db& db, std::uint32_t app_id);

// The stored corrections ordered by source name, device and fan. A row with an unknown source or a gain
// outside 0..1 is left out; a row that cannot be read (NULL, wrong type, fan out of range) or any database
// failure gives the empty list.
[[nodiscard]] std::vector<Correction> load_calibration(db::Db& db);

// Replaces every stored correction with `corrections` in one transaction (a later duplicate key wins); on
// any failure the table stays as it was.
[[nodiscard]] std::expected<void, db::DbError> store_calibration(db::Db& db,
                                                                 const std::vector<Correction>& corrections);

// Sets or clears (none) the game's own theme; a new row is stamped now, the automatic palette is untouched.
[[nodiscard]] std::expected<void, db::DbError> store_app_theme(db::Db& db, std::uint32_t app_id,
                                                               const std::optional<Theme>& theme);

}  // namespace lighting
