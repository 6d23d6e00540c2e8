#pragma once
// The automatic palette kept per app in game_lighting.auto_palette: a compact JSON array of colour texts.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace db {
class Db;
}

namespace lighting::palette {

// The stored list (possibly empty); none for no row, a NULL column, a text that is not a JSON array of
// strings, or any database failure. The texts are not checked as colours here.
[[nodiscard]] std::optional<std::vector<std::string>> cached_auto_palette(db::Db& db, std::uint32_t app_id);

// Stores the palette; a new row gets updated_at now and no theme, an existing row keeps its theme and
// updated_at. False when the write failed.
[[nodiscard]] bool store_auto_palette(db::Db& db, std::uint32_t app_id,
                                      const std::vector<std::string>& colors);

}  // namespace lighting::palette
