#include "db/db.h"

#include <system_error>

#include <sqlite3.h>

#include "db/schema.h"

namespace db {

std::int64_t unix_now(const runtime::Clock& clock) {
    return clock.unix_now();
}

std::expected<std::shared_ptr<Db>, DbError> open(const std::filesystem::path& app_data_dir,
                                                 const runtime::Clock& clock) {
    std::error_code ec;
    std::filesystem::create_directories(app_data_dir, ec);
    if (ec) {
        return std::unexpected(IoError{ec.message()});
    }

    const std::string file = (app_data_dir / kFileName).string();
    // No SQLite mutex: the Db lock serialises every use of the connection.
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                           SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, kFlags, nullptr);
    // A failed open can still hand back a connection object; the handle closes it either way.
    SqlitePtr handle(raw);
    if (rc != SQLITE_OK) {
        return std::unexpected(DbError::from_connection(handle.get(), rc));
    }
    if (const int busy = sqlite3_busy_timeout(handle.get(), kBusyTimeoutMs); busy != SQLITE_OK) {
        return std::unexpected(DbError::from_connection(handle.get(), busy));
    }

    Connection connection(std::move(handle));
    if (auto migrated = migrate(connection, clock); !migrated) {
        return std::unexpected(std::move(migrated.error()));
    }
    return std::make_shared<Db>(std::move(connection), clock);
}

}  // namespace db
