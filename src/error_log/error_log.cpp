#include "error_log/error_log.h"

#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "error_log/entry.h"
#include "error_log/rotation.h"
#include "platform/regular_file.h"

namespace error_log {
namespace {

// Size of the file, or nothing when its metadata cannot be read (missing file included).
std::optional<std::uintmax_t> size_on_disk(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uintmax_t>(info.st_size);
}

// One open, one write, one close; with O_APPEND every line lands whole at the end even if another process
// appends too. Anything but a regular file in the log's place is refused without waiting on it (a FIFO's
// usual open waits for a reader, on whichever thread records). Failures are dropped: the log has nowhere to
// report its own trouble.
void append(const std::filesystem::path& path, std::string_view text) {
    const auto fd = platform::open_regular_file(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (!fd) {
        return;
    }
    while (!text.empty()) {
        const ssize_t written = ::write(fd->get(), text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

ErrorLog::ErrorLog(Options options, std::filesystem::path folder)
    : options_(std::move(options)), folder_(std::move(folder)) {}

std::unique_ptr<ErrorLog> ErrorLog::open(Options options) {
    auto folder = options.app_data_dir / "logs";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        return nullptr;
    }
    if (options.clock == nullptr) {
        options.clock = &runtime::system_clock();
    }
    return std::unique_ptr<ErrorLog>(new ErrorLog(std::move(options), std::move(folder)));
}

bool ErrorLog::write_and_throttle(std::string_view code, std::string_view module, Report& report) {
    runtime::PoisonableMutex::Guard guard(mutex_);
    if (guard.poisoned()) {
        return false;
    }
    const auto log_file = current_file();
    const auto size = size_on_disk(log_file);
    // A failed rotation drops this line; the throttle and hand-over still run.
    if (!size || *size < kRotateAtBytes || rotate(log_file)) {
        append(log_file, format_line({.app_version = options_.app_version,
                                      .client_id = options_.client_id,
                                      .error_code = code,
                                      .module = module,
                                      .os = options_.os,
                                      .timestamp = options_.clock->unix_now()}));
    }

    // Monotonic, so a wall-clock change neither floods nor silences uploads. A reading earlier than the
    // stored one (a clock that is not monotonic after all) counts as too soon.
    const auto now = options_.clock->monotonic_now();
    const auto last = last_upload_.find(code);
    if (last != last_upload_.end()) {
        if (now < last->second || now - last->second < kUploadInterval) {
            return false;
        }
        last->second = now;
    } else {
        last_upload_.emplace(std::string(code), now);
    }
    report = Report{.client_id = options_.client_id,
                    .error_code = std::string(code),
                    .module = std::string(module),
                    .reported_at = format_utc(options_.clock->unix_now())};
    return true;
}

void ErrorLog::record(std::string_view code, std::string_view module) noexcept {
    try {
        Report report;
        if (!write_and_throttle(code, module, report) || !options_.uploader) {
            return;
        }
        // The lock is released by now: a slow or re-entrant uploader never holds up other records.
        options_.uploader(std::move(report));
    } catch (...) {
        // Recording never fails its caller. An exception that left the locked section has poisoned the
        // state, so later records are no-ops.
    }
}

namespace {

// The process's log. record() is called from every thread, from the first line of start-up on, and must be
// a no-op until init: a pointer published once with release/acquire ordering gives exactly that without a
// lock on the hot path. The object is never freed, so a record racing the process's exit cannot touch a
// destroyed log.
std::atomic<ErrorLog*> process_log{nullptr};

}  // namespace

void init(Options options) {
    // The folder first, on every call: each start-up needs its "logs" folder even when an earlier one in
    // this process has set the state. A state already set stays; the new log is then freed here.
    auto log = ErrorLog::open(std::move(options));
    if (!log) {
        return;
    }
    ErrorLog* expected = nullptr;
    if (process_log.compare_exchange_strong(expected, log.get(), std::memory_order_acq_rel)) {
        static_cast<void>(log.release());  // owned by the process from now on
    }
}

void record(std::string_view code, std::string_view module) noexcept {
    if (ErrorLog* log = process_log.load(std::memory_order_acquire)) {
        log->record(code, module);
    }
}

}  // namespace error_log
