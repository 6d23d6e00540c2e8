/*
 * Keeps an app's automatic palette in the database as JSON text and reads it back as a list of
 * strings. An empty list is stored as an empty array and comes back as an empty list, so callers
 * can tell it from having no cached palette.
 */
#include "lighting/palette/stored.h"

#include "db/db.h"
#include "db/rows.h"
#include "runtime/text/json.h"

namespace lighting::palette {

std::optional<std::vector<std::string>> cached_auto_palette(db::Db& db, std::uint32_t app_id) {
    const auto text = db.with([&](db::Connection& c) {
        return db::read_by_key(c, "SELECT auto_palette FROM game_lighting WHERE app_id = ?", app_id,
                               [](const db::Statement& row) { return row.optional_text(0); });
    });
    // No row, a NULL column and a failed read all mean no cached palette.
    if (!text || !*text || !**text) {
        return std::nullopt;
    }
    const auto value = runtime::json::parse(***text, runtime::json::Duplicates::keep_last);
    if (!value || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> colors;
    colors.reserve(value->size());
    for (const auto& entry : *value) {
        if (!entry.is_string()) {
            // One entry that is not a string discards the whole list rather than shortening it.
            return std::nullopt;
        }
        colors.push_back(entry.get<std::string>());
    }
    return colors;
}

bool store_auto_palette(db::Db& db, std::uint32_t app_id, const std::vector<std::string>& colors) {
    const auto text = runtime::json::dump(nlohmann::json(colors));
    const auto now = db::unix_now(db.clock());
    const auto stored = db.with([&](db::Connection& c) {
        // The time is used only when the row is inserted; on a conflict nothing but auto_palette
        // changes.
        return db::run_once(c,
                            "INSERT INTO game_lighting (app_id, auto_palette, updated_at) VALUES (?, ?, ?) "
                            "ON CONFLICT(app_id) DO UPDATE SET auto_palette = excluded.auto_palette",
                            std::int64_t{app_id}, text, now);
    });
    return stored.has_value();
}

}  // namespace lighting::palette
