#pragma once
// The program's only log: one JSON line per failure in <app data>/logs/error.log, rotated at 1 MiB with five
// older files kept, and a throttled hand-over of each error code to the report upload.
//
// Every module calls error_log::record; it never fails, never throws and is a no-op until error_log::init
// has run once at start-up.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/async/clock.h"
#include "runtime/async/poisonable_mutex.h"

namespace error_log {

// The module text of the log folder's own failures.
inline constexpr std::string_view kModule = "error_log";
inline constexpr std::uintmax_t kRotateAtBytes = 1'048'576;
inline constexpr int kKeptRotatedFiles = 5;
inline constexpr std::chrono::seconds kUploadInterval{300};

// What the upload receives about one error, captured at the time of the record call.
struct Report {
    std::string client_id;
    std::string error_code;
    std::string module;
    std::string reported_at;  // UTC, "YYYY-MM-DDTHH:MM:SSZ"
};

// Starts the upload of one report without waiting for it (the composition root spawns a task, owned with
// the program's other tasks, that reaches the database and the network through the application handle).
// Called outside the log's lock.
using Uploader = std::function<void(Report)>;

struct Options {
    std::filesystem::path app_data_dir;
    std::string client_id;
    std::string app_version;  // written into every line, e.g. "0.6.0"
    std::string os;           // the platform text, "linux" or "macos"
    Uploader uploader;        // empty: errors are only written
    // Wall time for the lines and report times, monotonic time for the throttle. Must outlive the log.
    const runtime::Clock* clock = &runtime::system_clock();
};

// One log folder with its state. The process uses one, published by init(); tests make their own.
class ErrorLog {
  public:
    // Creates the "logs" folder (with missing parents); null when that fails.
    [[nodiscard]] static std::unique_ptr<ErrorLog> open(Options options);

    // Appends the line (rotating first when the file has reached kRotateAtBytes) and hands the code over to
    // the uploader at most once per kUploadInterval. Every failure is swallowed.
    void record(std::string_view code, std::string_view module) noexcept;

    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
    [[nodiscard]] std::filesystem::path current_file() const { return folder_ / "error.log"; }
    // True once an exception escaped while the state lock was held; every later record is then a no-op.
    [[nodiscard]] bool poisoned() const { return mutex_.poisoned(); }

  private:
    ErrorLog(Options options, std::filesystem::path folder);

    // Steps under the lock; true when the code passed the throttle and a report is due.
    bool write_and_throttle(std::string_view code, std::string_view module, Report& report);

    const Options options_;
    const std::filesystem::path folder_;
    runtime::PoisonableMutex mutex_;
    // Guarded by mutex_: code -> monotonic reading of its last hand-over. Never pruned: one entry per code.
    std::map<std::string, std::chrono::steady_clock::time_point, std::less<>> last_upload_;
};

// Creates the "logs" folder on every call, then sets the process's log once: a later call keeps the first
// log, and one whose folder cannot be created sets nothing.
void init(Options options);

// Records through the process's log; a silent no-op before init.
void record(std::string_view code, std::string_view module) noexcept;

}  // namespace error_log
