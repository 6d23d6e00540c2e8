/*
 * Keeps the record of when each app id was first met. seed_first_seen adds ids inside one write
 * transaction, read_first_seen turns the stored rows back into checked values, and to_json shapes
 * those for the command's answer. An existing row is never overwritten, so calling the seeding
 * again with the same ids changes nothing.
 */
#include "library/first_seen.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "db/rows.h"

namespace library {

std::expected<void, db::DbError> seed_first_seen(db::Db& db, std::span<const std::uint32_t> app_ids) {
    const std::int64_t now = db::unix_now(db.clock());
    return db.write([&](db::Connection& c) -> std::expected<void, db::DbError> {
        auto transaction = db::Transaction::begin(c, "BEGIN DEFERRED");
        if (!transaction) {
            return std::unexpected(std::move(transaction.error()));
        }
        // The emptiness test must come before the inserts and in the same transaction, because the
        // first inserted row would change its answer.
        auto was_empty = db::read_first_row(c, "SELECT NOT EXISTS (SELECT 1 FROM game_first_seen)",
                                            [](const db::Statement& row) { return row.integer(0); });
        if (!was_empty) {
            return std::unexpected(std::move(was_empty.error()));
        }
        // One value serves the whole batch. On an empty table the query gives 1 and each id gets
        // 0; with even one row present it gives 0 and new ids get now.
        const std::int64_t value = was_empty->value_or(0) != 0 ? 0 : now;
        // OR IGNORE relies on app_id being unique in the table: known ids, and ids repeated within
        // the span, keep their first value.
        auto insert = c.prepare(
            "INSERT OR IGNORE INTO game_first_seen (app_id, "
            "first_seen) VALUES (?, ?)");
        if (!insert) {
            return std::unexpected(std::move(insert.error()));
        }
        const auto bind = [value](db::Statement& statement, std::uint32_t id) {
            return db::first_failure({statement.bind(1, std::int64_t{id}), statement.bind(2, value)});
        };
        if (auto inserted = db::run_for_each(*insert, app_ids, bind); !inserted) {
            return inserted;
        }
        return transaction->commit();
    });
}

std::expected<std::vector<FirstSeen>, db::DbError> read_first_seen(db::Db& db) {
    return db.with([](db::Connection& c) {
        return db::read_all_rows(
            c, "SELECT app_id, first_seen FROM game_first_seen",
            [](const db::Statement& row) -> std::expected<FirstSeen, db::DbError> {
                std::int64_t id = 0;
                std::int64_t seen = 0;
                if (auto read =
                        db::first_failure({db::take(row.integer(0), id), db::take(row.integer(1), seen)});
                    !read) {
                    return std::unexpected(std::move(read.error()));
                }
                // SQLite integers have 64 bits, so the range is tested before the cast; otherwise
                // 4294967296 would silently become app id 0. One bad row fails the whole read.
                if (id < 0 || id > std::numeric_limits<std::uint32_t>::max()) {
                    return std::unexpected(db::IoError{"game_first_seen app_id out of range"});
                }
                return FirstSeen{static_cast<std::uint32_t>(id), seen};
            });
    });
}

nlohmann::ordered_json to_json(const std::vector<FirstSeen>& rows) {
    auto out = nlohmann::ordered_json::array();
    for (const auto& r : rows) {
        out.push_back({{"app_id", r.app_id}, {"first_seen", r.first_seen}});
    }
    return out;
}

}  // namespace library
