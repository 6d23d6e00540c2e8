#include "db/db.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <system_error>

#include <sqlite3.h>

#include "db/schema.h"

namespace db {

std::int64_t unix_now(const runtime::Clock& clock) {
    return clock.unix_now();
}

namespace {

// SQLite's own busy wait (the same growing steps up to kBusyTimeoutMs in all), whose sleeps end on a stop:
// the open then fails at once with the busy error instead of waiting out another program's lock.
class StoppableBusyWait {
  public:
    explicit StoppableBusyWait(std::stop_token stop) : stop_(std::move(stop)) {}

    static int retry(void* self, int count) { return static_cast<StoppableBusyWait*>(self)->wait(count); }

  private:
    // True (1) to try the lock again after the step, false (0) to give up with SQLITE_BUSY.
    int wait(int count) {
        constexpr std::array<int, 12> kSteps{1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
        constexpr std::array<int, 12> kWaitedBefore{0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
        const auto index = static_cast<std::size_t>(count);
        int step = index < kSteps.size() ? kSteps[index] : kSteps.back();
        const int waited =
            index < kSteps.size()
                ? kWaitedBefore[index]
                : kWaitedBefore.back() + kSteps.back() * (count - static_cast<int>(kSteps.size()) + 1);
        step = std::min(step, kBusyTimeoutMs - waited);
        if (step <= 0 || stop_.stop_requested()) {
            return 0;
        }
        std::unique_lock lock(mutex_);
        // Nothing notifies: the wait ends at its time or at the stop.
        woken_.wait_for(lock, stop_, std::chrono::milliseconds(step), [] { return false; });
        return stop_.stop_requested() ? 0 : 1;
    }

    std::stop_token stop_;
    std::mutex mutex_;  // the condition's own, guards nothing else
    std::condition_variable_any woken_;
};

}  // namespace

std::expected<std::shared_ptr<Db>, DbError> open(const std::filesystem::path& app_data_dir,
                                                 const runtime::Clock& clock, std::stop_token stop) {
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
    // The open's reads and migrations wait for another program's lock as long as SQLite's busy timeout, or
    // until the stop; the connection's later uses wait with the plain timeout.
    StoppableBusyWait busy_wait(std::move(stop));
    if (const int busy = sqlite3_busy_handler(handle.get(), &StoppableBusyWait::retry, &busy_wait);
        busy != SQLITE_OK) {
        return std::unexpected(DbError::from_connection(handle.get(), busy));
    }

    sqlite3* const connection_handle = handle.get();
    Connection connection(std::move(handle));
    auto migrated = migrate(connection, clock);
    // Replaces the handler, whose state goes with this call.
    const int busy = sqlite3_busy_timeout(connection_handle, kBusyTimeoutMs);
    if (!migrated) {
        return std::unexpected(std::move(migrated.error()));
    }
    if (busy != SQLITE_OK) {
        return std::unexpected(DbError::from_connection(connection_handle, busy));
    }
    return std::make_shared<Db>(std::move(connection), clock);
}

}  // namespace db
