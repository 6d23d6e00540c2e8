/*
 * Reads the signed-in user's row, and reads, creates and updates this installation's identity row.
 * Each public function does its SQL inside a single callback given to db.with, and the row readers
 * turn columns into a struct through take and first_failure. Getting the identity is a select
 * followed, only when there is no row, by an insert in the same transaction.
 */
#include "db/identity.h"

#include "db/rows.h"
#include "runtime/crypto/random.h"

namespace db {

// The table's key would permit several rows, and LIMIT 1 has no ORDER BY, so with more than one
// row SQLite decides which is read. The column numbers in the reader follow the order of the
// SELECT list.
std::expected<std::optional<User>, DbError> read_user(Db& db) {
    return db.with([](Connection& connection) {
        return read_first_row(
            connection,
            "SELECT steam_id, persona_name, avatar_url, game_details_private, created_at FROM user LIMIT 1",
            [](const Statement& row) -> std::expected<User, DbError> {
                User user;
                std::int64_t game_details_private = 0;
                // All five reads run before first_failure looks at them, and the leftmost failure
                // is the one reported. The partly filled user is then dropped.
                if (auto read = first_failure(
                        {take(row.text(0), user.steam_id), take(row.text(1), user.persona_name),
                         take(row.text(2), user.avatar_url), take(row.integer(3), game_details_private),
                         take(row.integer(4), user.created_at)});
                    !read) {
                    return std::unexpected(std::move(read.error()));
                }
                // The flag is stored as an integer; any value but 0 counts as true.
                user.game_details_private = game_details_private != 0;
                return user;
            });
    });
}

namespace {

std::expected<std::optional<ClientIdentity>, DbError> select_identity(Connection& connection) {
    return read_first_row(
        connection, "SELECT client_id, created_at, crowdsource_opt_out FROM client_identity LIMIT 1",
        [](const Statement& row) -> std::expected<ClientIdentity, DbError> {
            ClientIdentity identity;
            std::int64_t opt_out = 0;
            if (auto read =
                    first_failure({take(row.text(0), identity.client_id),
                                   take(row.integer(1), identity.created_at), take(row.integer(2), opt_out)});
                !read) {
                return std::unexpected(std::move(read.error()));
            }
            identity.crowdsource_opt_out = opt_out != 0;
            return identity;
        });
}

std::expected<ClientIdentity, DbError> insert_identity(Connection& connection, const runtime::Clock& clock) {
    auto client_id = runtime::new_uuid_v4();
    if (!client_id) {
        return std::unexpected(IoError{"the secure random source failed"});
    }
    // The row is not read back after the insert, so the true here has to agree with the literal 1
    // in the SQL.
    ClientIdentity identity{std::move(*client_id), unix_now(clock), true};
    if (auto inserted = run_once(
            connection,
            "INSERT INTO client_identity (client_id, created_at, crowdsource_opt_out) VALUES (?, ?, 1)",
            identity.client_id, identity.created_at);
        !inserted) {
        return std::unexpected(std::move(inserted.error()));
    }
    return identity;
}

}  // namespace

std::expected<void, DbError> set_crowdsource_opt_out(Db& db, bool opt_out) {
    return db.with([opt_out](Connection& connection) {
        // The explicit 64-bit integer picks one bind_value overload; a plain bool would convert
        // equally well to the integer and the double one and not compile.
        return run_once(connection, "UPDATE client_identity SET crowdsource_opt_out = ?",
                        std::int64_t{opt_out ? 1 : 0});
    });
}

std::expected<ClientIdentity, DbError> client_identity(Db& db) {
    return db.with([&db](Connection& connection) -> std::expected<ClientIdentity, DbError> {
        // DEFERRED takes no database lock until a statement needs one, so the usual call, which
        // finds a row, never asks for the write lock.
        auto transaction = Transaction::begin(connection, "BEGIN DEFERRED");
        if (!transaction) {
            return std::unexpected(std::move(transaction.error()));
        }
        // Every early return below leaves through the transaction's ROLLBACK.
        auto found = select_identity(connection);
        if (!found) {
            return std::unexpected(std::move(found.error()));
        }
        if (*found) {
            (void)transaction->rollback();  // nothing was written
            return std::move(**found);
        }
        auto created = insert_identity(connection, db.clock());
        if (!created) {
            return created;
        }
        // The new identity is returned only once it is committed, so a caller never gets a client
        // id that the file did not keep.
        if (auto committed = transaction->commit(); !committed) {
            return std::unexpected(std::move(committed.error()));
        }
        return created;
    });
}

}  // namespace db
