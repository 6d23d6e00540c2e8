/*
 * Sends the sizes of installed games to the service and remembers in the database what was
 * accepted, so that an unchanged size is not sent twice. A run reads the client identity, stops if
 * sharing is off, and otherwise takes the games one after another through the size check, the
 * comparison with the stored size, the key, the request and the record. The record is written only
 * after the service has accepted, and this order is what makes a refused size come up again in a
 * later run. The sharing choice and the status work on the same identity and table.
 */
#include "crowdsource/submission.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "db/identity.h"
#include "db/rows.h"
#include "runtime/text/json.h"

// g++ 12 follows asio's coroutine frame allocator into aligned_alloc when a coroutine of this file is inlined
// into another, but not into the matching member operator delete, and calls the pair mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace crowdsource {
namespace {

// The size last accepted for the app; none when it was never sent.
std::expected<std::optional<std::uint64_t>, db::DbError> accepted_size(db::Db& db, std::uint32_t app_id) {
    return db.with([app_id](db::Connection& connection) {
        return db::read_by_key(connection, "SELECT size_bytes FROM installation_submission WHERE app_id = ?",
                               app_id,
                               [](const db::Statement& row) -> std::expected<std::uint64_t, db::DbError> {
                                   auto size = row.integer(0);
                                   if (!size) {
                                       return std::unexpected(std::move(size.error()));
                                   }
                                   // SQLite integers are signed. Sizes written here are at most
                                   // 500 GiB, so the cast in either direction keeps the value.
                                   return static_cast<std::uint64_t>(*size);
                               });
    });
}

std::expected<void, db::DbError> record_accepted(db::Db& db, std::uint32_t app_id, std::uint64_t size_bytes,
                                                 std::int64_t submitted_at) {
    return db.with([&](db::Connection& connection) {
        // The table keeps one row per app: a new size replaces the old size and time, so no
        // history builds up.
        return db::run_once(
            connection,
            "INSERT INTO installation_submission (app_id, size_bytes, submitted_at) VALUES (?, ?, ?) "
            "ON CONFLICT(app_id) DO UPDATE SET size_bytes = excluded.size_bytes, "
            "submitted_at = excluded.submitted_at",
            std::int64_t{app_id}, static_cast<std::int64_t>(size_bytes), submitted_at);
    });
}

}  // namespace

// The first test guards the two dereferences, and a game of unknown size is not eligible. The
// limits are inclusive: 1,048,576 bytes pass, 1,048,575 do not.
bool eligible(const steam_local::InstalledSteamGame& game) {
    return game.size_bytes && *game.size_bytes >= kMinSizeBytes && *game.size_bytes <= kMaxSizeBytes &&
           game.fully_installed;
}

boost::asio::awaitable<std::expected<SubmissionSummary, db::DbError>> submit_sizes(
    db::Db& db, const Submitter& submitter) {
    // Read once per run, so a sharing choice changed while the run is under way takes effect in
    // the next one.
    auto identity = db::client_identity(db);
    if (!identity) {
        co_return std::unexpected(std::move(identity.error()));
    }
    SubmissionSummary summary;
    if (identity->crowdsource_opt_out) {
        summary.opted_out = true;
        co_return summary;
    }
    const auto games = co_await submitter.installed();
    for (const auto& game : games) {
        if (!eligible(game)) {
            ++summary.skipped;
            continue;
        }
        const std::uint64_t size = *game.size_bytes;
        auto previous = accepted_size(db, game.app_id);
        if (!previous) {
            co_return std::unexpected(std::move(previous.error()));
        }
        // An empty optional never equals a size, so a game that was never sent goes on. A stored
        // 40,000,000,000 with the same size today is skipped; one byte more is sent.
        if (*previous == size) {
            ++summary.skipped;
            continue;
        }
        // Asked for only when a game really has to be sent, and again for each one, since the key
        // is moved into the request. A read error costs only this game.
        auto key = co_await submitter.api_key();
        if (!key) {
            ++summary.failed;
            continue;
        }
        // Leaves the loop instead of moving on. This game and those after it appear in none of the
        // three counts.
        if (!*key) {
            break;
        }
        auto sent = co_await submitter.client.post_installation(std::move(**key), identity->client_id,
                                                                game.app_id, size);
        // Nothing is recorded, so the stored size still differs and the next run tries again.
        if (!sent) {
            ++summary.failed;
            continue;
        }
        // A clock set before 1970 would give a negative time; it is stored as 0.
        const std::int64_t now = std::max<std::int64_t>(0, db::unix_now(db.clock()));
        if (auto stored = record_accepted(db, game.app_id, size, now); !stored) {
            co_return std::unexpected(std::move(stored.error()));
        }
        ++summary.submitted;
    }
    co_return summary;
}

std::expected<void, db::DbError> set_opt_out(db::Db& db, bool opt_out) {
    // The UPDATE has no WHERE: reading the identity first makes sure its one row exists.
    if (auto identity = db::client_identity(db); !identity) {
        return std::unexpected(std::move(identity.error()));
    }
    return db::set_crowdsource_opt_out(db, opt_out);
}

std::expected<SubmissionStatus, db::DbError> submission_status(db::Db& db) {
    auto identity = db::client_identity(db);
    if (!identity) {
        return std::unexpected(std::move(identity.error()));
    }
    // MAX over an empty table still yields one row, holding NULL, so "never submitted" arrives as
    // an empty value inside a row that exists.
    auto last = db.with([](db::Connection& connection) {
        return db::read_first_row(connection, "SELECT MAX(submitted_at) FROM installation_submission",
                                  [](const db::Statement& row) { return row.optional_integer(0); });
    });
    if (!last) {
        return std::unexpected(std::move(last.error()));
    }
    // Merges the two layers, no row and a NULL in the row, into one empty optional.
    return SubmissionStatus{identity->client_id, identity->crowdsource_opt_out, last->value_or(std::nullopt)};
}

nlohmann::ordered_json to_json(const SubmissionSummary& summary) {
    nlohmann::ordered_json out;
    out["submitted"] = summary.submitted;
    out["skipped"] = summary.skipped;
    out["failed"] = summary.failed;
    out["opted_out"] = summary.opted_out;
    return out;
}

nlohmann::ordered_json to_json(const SubmissionStatus& status) {
    nlohmann::ordered_json out;
    out["client_id"] = status.client_id;
    out["opt_out"] = status.opt_out;
    // Null until a first size has been accepted.
    out["last_submission_at"] = runtime::json::or_null(status.last_submission_at);
    return out;
}

}  // namespace crowdsource
