#pragma once
// The one database connection of the process, behind one lock. Every use holds the lock for one operation
// (one statement, one read or one transaction) and never across a network request or a key-store run.

#include <concepts>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <type_traits>

#include "db/connection.h"
#include "db/error.h"
#include "runtime/async/clock.h"
#include "runtime/async/poisonable_mutex.h"

namespace db {

// The database file's name inside the application data directory.
inline constexpr const char* kFileName = "lumenhaven.db";
inline constexpr int kBusyTimeoutMs = 5000;

class Db {
  public:
    // `clock` must outlive the Db; it stamps the times this module and the settings store write.
    Db(Connection connection, const runtime::Clock& clock)
        : connection_(std::move(connection)), clock_(clock) {}
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs `operation(Connection&)` under the lock. Its result must be a std::expected whose error can be
    // made from a DbError; a poisoned lock gives DbError::Poisoned without running it. An exception that
    // escapes `operation` poisons the lock for good.
    template <class F>
        requires std::invocable<F&, Connection&>
    auto with(F&& operation) -> std::invoke_result_t<F&, Connection&> {
        using Result = std::invoke_result_t<F&, Connection&>;
        runtime::PoisonableMutex::Guard guard(mutex_);
        if (guard.poisoned()) {
            return Result(std::unexpect, DbError::poisoned());
        }
        return std::invoke(operation, connection_);
    }

    // `with` for a write that commits (a changing statement or a transaction). Writers take turns among
    // themselves before they queue for the lock, so a reader waits behind one commit at most rather than
    // behind every writer that asked before it.
    template <class F>
        requires std::invocable<F&, Connection&>
    auto write(F&& operation) -> std::invoke_result_t<F&, Connection&> {
        const std::lock_guard turn(writers_);
        return with(std::forward<F>(operation));
    }

    [[nodiscard]] bool poisoned() const { return mutex_.poisoned(); }
    [[nodiscard]] const runtime::Clock& clock() const { return clock_; }

  private:
    // Held by one writer from before it queues for mutex_ until it is done; never taken under mutex_.
    std::mutex writers_;
    runtime::PoisonableMutex mutex_;  // guards connection_ and every statement made from it
    Connection connection_;
    const runtime::Clock& clock_;
};

// Creates the folder, opens or creates the database file, runs the schema script and every migration. While
// another program holds the file locked, it waits up to kBusyTimeoutMs, or until `stop` is requested; then it
// fails with SQLite's busy error.
[[nodiscard]] std::expected<std::shared_ptr<Db>, DbError> open(
    const std::filesystem::path& app_data_dir, const runtime::Clock& clock = runtime::system_clock(),
    std::stop_token stop = {});

// Whole Unix seconds now; 0 when the clock reads before 1970.
[[nodiscard]] std::int64_t unix_now(const runtime::Clock& clock = runtime::system_clock());

}  // namespace db
