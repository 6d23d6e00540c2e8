/*
 * Reads and writes two kinds of lighting rows through the connection that `db.with` lends: one
 * theme per game, kept as JSON text, and the calibration table, handled as a whole. Reads swallow
 * failures and answer none or an empty list, so a caller can't tell a failure from absent data;
 * writes hand the database error back. Stored values are checked again on reading, since a row may
 * hold something the program can't use.
 */
#include "lighting/manager/store.h"

#include <limits>
#include <string>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "db/connection.h"
#include "db/db.h"
#include "db/rows.h"
#include "runtime/text/json.h"

namespace lighting {

namespace {

template <class T>
using DbResult = std::expected<T, db::DbError>;

// One stored row; none for a row to leave out (unknown source, gain out of range).
DbResult<std::optional<Correction>> read_correction(const db::Statement& row) {
    // Column numbers follow the SELECT in load_calibration: source, device, fan, then the three
    // gains. Change both together.
    auto source = row.text(0);
    if (!source) {
        return std::unexpected(std::move(source.error()));
    }
    auto device_id = row.text(1);
    if (!device_id) {
        return std::unexpected(std::move(device_id.error()));
    }
    const auto fan = row.integer(2);
    if (!fan) {
        return std::unexpected(fan.error());
    }
    if (*fan < 0 || *fan > std::numeric_limits<std::uint32_t>::max()) {
        // A fan that no u32 holds is a read failure of the row, like a wrong type.
        return std::unexpected(
            db::DbError(db::SqliteError{SQLITE_MISMATCH, SQLITE_MISMATCH, "fan out of range"}));
    }
    Correction correction;
    correction.device_id = std::move(*device_id);
    correction.fan = static_cast<std::uint32_t>(*fan);
    // Columns 3, 4 and 5 fill gain[0] to gain[2]. The later range check sees the narrowed float,
    // so a stored 1.00000001 is judged as 1.0.
    for (int i = 0; i < 3; ++i) {
        const auto gain = row.real(3 + i);
        if (!gain) {
            return std::unexpected(gain.error());
        }
        correction.gain[static_cast<std::size_t>(i)] = static_cast<float>(*gain);
    }
    // Checked only after every column has been read, so a wrong type is still an error in a row
    // that would be left out. An empty optional here is a success that skips one row, while an
    // error costs the caller the whole list.
    const auto known = source_from_name(*source);
    if (!known || !gains_in_range(correction)) {
        return std::optional<Correction>{};
    }
    correction.source = *known;
    return std::optional(std::move(correction));
}

}  // namespace

std::optional<Theme> load_app_theme(db::Db& db, std::uint32_t app_id) {
    // The result has three layers, tested from the outside in below: the read's success, the row's
    // existence, and the column being non-NULL.
    const auto text = db.with([&](db::Connection& c) {
        return db::read_by_key(c, "SELECT theme_json FROM game_lighting WHERE app_id = ?", app_id,
                               [](const db::Statement& row) { return row.optional_text(0); });
    });
    // No row, a NULL column and a failed read all mean no theme.
    if (!text || !*text || !**text) {
        return std::nullopt;
    }
    auto theme = theme_from_json_text(***text);
    if (!theme || !theme_is_valid(*theme)) {
        return std::nullopt;
    }
    return std::move(*theme);
}

std::vector<Correction> load_calibration(db::Db& db) {
    auto rows = db.with([](db::Connection& c) {
        return db::read_all_rows(
            c,
            "SELECT source, device_id, fan, gain_r, gain_g, gain_b FROM lighting_calibration "
            "ORDER BY source, device_id, fan",
            read_correction);
    });
    std::vector<Correction> corrections;
    // One unreadable row fails the whole read, so corrections are never applied from a partly read
    // table.
    if (!rows) {
        return corrections;
    }
    for (auto& row : *rows) {
        if (row) {
            corrections.push_back(std::move(*row));
        }
    }
    return corrections;
}

std::expected<void, db::DbError> store_calibration(db::Db& db, const std::vector<Correction>& corrections) {
    return db.with([&](db::Connection& c) -> DbResult<void> {
        // Rolled back by its destructor unless the commit below succeeds.
        auto transaction = db::Transaction::begin(c, "BEGIN DEFERRED");
        if (!transaction) {
            return std::unexpected(std::move(transaction.error()));
        }
        // Old rows go first, so an empty `corrections` just clears the table. Each early return
        // from here on skips the commit and so restores them.
        if (auto cleared = c.exec("DELETE FROM lighting_calibration"); !cleared) {
            return cleared;
        }
        auto insert = c.prepare(
            "INSERT OR REPLACE INTO lighting_calibration "
            "(source, device_id, fan, gain_r, gain_g, gain_b) VALUES (?, ?, ?, ?, ?, ?)");
        if (!insert) {
            return std::unexpected(std::move(insert.error()));
        }
        for (const auto& correction : corrections) {
            // All six binds run while the list is built, before the first result is checked; the
            // loop then returns the first error in parameter order.
            for (auto bound : {insert->bind(1, name(correction.source)),
                               insert->bind(2, std::string_view(correction.device_id)),
                               insert->bind(3, std::int64_t{correction.fan}),
                               insert->bind(4, static_cast<double>(correction.gain[0])),
                               insert->bind(5, static_cast<double>(correction.gain[1])),
                               insert->bind(6, static_cast<double>(correction.gain[2]))}) {
                if (!bound) {
                    return bound;
                }
            }
            if (auto ran = insert->run(); !ran) {
                return ran;
            }
            // SQLite takes new bindings on a statement that has run only after a reset, so the
            // next correction depends on this.
            if (auto reset = insert->reset(); !reset) {
                return reset;
            }
        }
        return transaction->commit();
    });
}

std::expected<void, db::DbError> store_app_theme(db::Db& db, std::uint32_t app_id,
                                                 const std::optional<Theme>& theme) {
    // No theme leaves `text` empty; the row is then kept with its theme cleared, not deleted.
    const auto text = theme ? std::optional(runtime::json::dump(theme_to_json(*theme))) : std::nullopt;
    const auto now = db::unix_now(db.clock());
    return db.with([&](db::Connection& c) {
        // On conflict only the theme and the timestamp change, so the row's other columns survive;
        // updated_at moves even when the theme is the same.
        return db::run_once(c,
                            "INSERT INTO game_lighting (app_id, theme_json, updated_at) VALUES (?, ?, ?) "
                            "ON CONFLICT(app_id) DO UPDATE SET theme_json = excluded.theme_json, "
                            "updated_at = excluded.updated_at",
                            std::int64_t{app_id}, text, now);
    });
}

}  // namespace lighting
