/*
 * Keeps paired devices as rows of remote_devices. The free functions each run one SQL statement
 * and hand the database's error back, while DeviceStore reduces a failure to text, none, false or
 * silence. A token goes one way: issue draws it and inserts only its hash, and find later turns a
 * hash into the device id that touch and exists take. Since find compares hashes, its caller must
 * hash a presented token exactly as issue does, with sha256_hex.
 */
#include "remote/pairing/devices.h"

#include "db/db.h"
#include "db/rows.h"
#include "remote/digest.h"
#include "remote/pairing/random.h"
#include "runtime/crypto/random.h"

namespace remote::pairing {

std::expected<void, db::DbError> insert_device(db::Db& db, const PairedDevice& device,
                                               std::string_view token_hash) {
    return db.write([&](db::Connection& c) {
        return db::run_once(
            c,
            "INSERT INTO remote_devices (id, name, platform, token_hash, paired_at, last_seen_at) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            device.id, device.name, device.platform, token_hash, device.paired_at, device.last_seen_at);
    });
}

// Devices paired in the same second come in no fixed order, as paired_at is the only sort key.
std::expected<std::vector<PairedDevice>, db::DbError> list_devices(db::Db& db) {
    return db.with([](db::Connection& c) {
        return db::read_all_rows(
            c, "SELECT id, name, platform, paired_at, last_seen_at FROM remote_devices ORDER BY paired_at",
            [](const db::Statement& row) -> std::expected<PairedDevice, db::DbError> {
                PairedDevice device;
                // Columns are read by position, so these indexes must follow the SELECT list. Only
                // last_seen_at may be null: a device that has never connected has none.
                if (auto read = db::first_failure(
                        {db::take(row.text(0), device.id), db::take(row.text(1), device.name),
                         db::take(row.text(2), device.platform), db::take(row.integer(3), device.paired_at),
                         db::take(row.optional_integer(4), device.last_seen_at)});
                    !read) {
                    return std::unexpected(std::move(read.error()));
                }
                return device;
            });
    });
}

std::expected<void, db::DbError> delete_device(db::Db& db, std::string_view id) {
    return db.write(
        [id](db::Connection& c) { return db::run_once(c, "DELETE FROM remote_devices WHERE id = ?", id); });
}

std::expected<void, std::string> DeviceStore::insert(const PairedDevice& device,
                                                     std::string_view token_hash) const {
    if (!db_) {
        return std::unexpected(std::string("database not open"));
    }
    if (auto inserted = insert_device(*db_, device, token_hash); !inserted) {
        return std::unexpected(inserted.error().message());
    }
    return {};
}

std::optional<std::string> DeviceStore::find(std::string_view token_hash) const {
    if (!db_) {
        return std::nullopt;
    }
    auto found = db_->with([token_hash](db::Connection& c) {
        return db::read_by_key(c, "SELECT id FROM remote_devices WHERE token_hash = ?", token_hash,
                               [](const db::Statement& row) { return row.text(0); });
    });
    // The result has two layers, the database's outcome outside and the matching row inside; a
    // failed read and an unknown hash both come out as none.
    return found ? *found : std::nullopt;
}

void DeviceStore::touch(std::string_view id) const {
    if (!db_) {
        return;
    }
    const std::int64_t now = db::unix_now(clock_);
    (void)db_->write([&](db::Connection& c) {
        // An UPDATE that matches no row changes nothing, so touching a device that has just been
        // removed does not bring it back.
        return db::run_once(c, "UPDATE remote_devices SET last_seen_at = ? WHERE id = ?", now, id);
    });
}

bool DeviceStore::exists(std::string_view id) const {
    if (!db_) {
        return false;
    }
    // Any row at all: the row reader reads nothing.
    auto found = db_->with([id](db::Connection& c) {
        return db::read_by_key(c, "SELECT 1 FROM remote_devices WHERE id = ?", id,
                               [](const db::Statement&) -> std::expected<bool, db::DbError> { return true; });
    });
    // A read that worked but matched no row holds an empty optional, so both layers must be set.
    return found && found->has_value();
}

std::optional<IssuedToken> DeviceStore::issue(std::string name, std::string platform) const {
    // Both random draws come before the insert, so a failed draw leaves no row behind.
    auto device_id = runtime::new_uuid_v4(random_);
    if (!device_id) {
        return std::nullopt;
    }
    auto token = pairing::random_hex(kTokenBytes, random_);
    if (!token) {
        return std::nullopt;
    }
    IssuedToken issued{std::move(*device_id), std::move(*token)};
    // The id is copied here, not moved, because issued is still returned to the caller afterwards.
    const PairedDevice device{issued.device_id, std::move(name), std::move(platform), db::unix_now(clock_),
                              std::nullopt};
    // Only the hash goes to the table; the plain token exists in issued alone and cannot be read
    // back later.
    if (!insert(device, sha256_hex(issued.token))) {
        return std::nullopt;
    }
    return issued;
}

}  // namespace remote::pairing
