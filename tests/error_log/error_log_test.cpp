/*
 * Exercises the error log through its files and its hand-overs: the bytes of a line, the size at
 * which files shift, how often a code reaches the uploader, and what survives a failure or many
 * threads. Most tests build a LogFixture, record something, then compare the folder and the stored
 * reports. The order they rely on is rotation, line, throttle, hand-over: a throttled record still
 * has its line, and a lost line still has its hand-over. Time comes from injected clocks, so no
 * test waits for the throttle to expire. The last test uses the process-wide log instead, whose
 * state stays set once an init succeeds.
 */
#include "error_log/error_log.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "error_log/entry.h"
#include "error_log/rotation.h"
#include "runtime/text/json.h"
#include "support/fake_clock.h"
#include "support/fifo.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using error_log::ErrorLog;
using error_log::Report;
using test_support::read_file;
using test_support::write_file;

const std::string kClientId = "2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10";

// Splits a log file at its line feeds and leaves them out, so "a\nb\n" gives {"a", "b"} and an
// empty file gives nothing. A tail without a line feed is a torn write: it fails the calling test
// and is not returned as a line.
std::vector<std::string> lines_of(const fs::path& file) {
    std::vector<std::string> lines;
    const std::string text = read_file(file);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << file << " ends without a line feed";
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A log in a fresh folder with a fake clock and an uploader that only remembers what it was given.
class LogFixture {
  public:
    // The log is opened in the body, once the clock, the mutex and the report list exist, because
    // its options point at them. A clock passed in must outlive the fixture; without one the
    // fixture's own clock is used.
    explicit LogFixture(const runtime::Clock* clock = nullptr)
        : dir_(test_support::make_temp_dir("error-log")) {
        log_ = ErrorLog::open(options(clock != nullptr ? clock : &clock_));
    }
    // The body runs before the members are destroyed, so the folder goes while the log object
    // still exists. The error_code overload keeps a failed removal from throwing out of a
    // destructor.
    ~LogFixture() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // The uploader captures this fixture and takes the mutex because records may come from several
    // threads at once. Tests read the reports straight after record(), so they depend on the
    // hand-over having run by the time it returns.
    error_log::Options options(const runtime::Clock* clock) {
        return {.app_data_dir = dir_ / "app data",
                .client_id = kClientId,
                .app_version = "0.6.0",
                .os = "linux",
                .uploader =
                    [this](Report report) {
                        std::lock_guard lock(reports_mutex_);
                        reports_.push_back(std::move(report));
                    },
                .clock = clock};
    }

    ErrorLog& log() { return *log_; }
    test_support::FakeClock& clock() { return clock_; }
    // Number 0 is the live error.log, and n from 1 up is the rotated error.log.n, where a higher
    // number means an older file.
    fs::path file(int n = 0) const {
        const fs::path current = dir_ / "app data" / "logs" / "error.log";
        return n == 0 ? current : error_log::rotated_name(current, n);
    }
    // Hands out a copy made under the mutex, so a caller can walk it while other threads still
    // record.
    std::vector<Report> reports() {
        std::lock_guard lock(reports_mutex_);
        return reports_;
    }
    std::vector<std::string> uploaded_codes() {
        std::vector<std::string> codes;
        for (const auto& report : reports()) {
            codes.push_back(report.error_code);
        }
        return codes;
    }
    // Stands for a restart of the program: the same folder and stored reports, but a new log
    // object with no memory of earlier hand-overs. It takes the fixture's own clock, even if
    // another one was given at construction.
    void reopen() { log_ = ErrorLog::open(options(&clock_)); }

  private:
    fs::path dir_;
    test_support::FakeClock clock_{1'700'000'000};
    std::mutex reports_mutex_;
    std::vector<Report> reports_;
    // Declared last so that it is destroyed first, while the clock, the mutex and the report list
    // that its options refer to are still there.
    std::unique_ptr<ErrorLog> log_;
};

TEST(ErrorLogLine, GoldenLineAndReportWithFixedClock) {
    LogFixture fixture;
    ASSERT_NE(&fixture.log(), nullptr);
    // The mask belongs to the whole process, so it is changed only around the record that creates
    // the file and put back at once. With 027 the group loses write and others lose everything:
    // 0666 becomes 0640.
    const mode_t old_mask = ::umask(027);
    fixture.log().record("db_error", "library");
    ::umask(old_mask);

    // Compares the exact bytes: keys in alphabetical order, no spaces, the timestamp as a bare
    // number and one closing line feed. Adding, renaming or reordering a field breaks this test.
    EXPECT_EQ(read_file(fixture.file()),
              "{\"app_version\":\"0.6.0\",\"client_id\":\"" + kClientId +
                  "\",\"error_code\":\"db_error\",\"module\":\"library\",\"os\":\"linux\","
                  "\"timestamp\":1700000000}\n");
    struct stat info {};
    ASSERT_EQ(::stat(fixture.file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "0666 less the creation mask";

    const auto reports = fixture.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].client_id, kClientId);
    EXPECT_EQ(reports[0].error_code, "db_error");
    EXPECT_EQ(reports[0].module, "library");
    EXPECT_EQ(reports[0].reported_at, "2023-11-14T22:13:20Z");
}

TEST(ErrorLogLine, EscapesQuotesAndReplacesInvalidUtf8WithoutThrowing) {
    LogFixture fixture;
    fixture.clock().set_unix(0);
    // The byte FF can never occur in UTF-8, and C3 opens a two-byte sequence that is cut off here.
    // Each becomes its own U+FFFD (EF BF BD), so the module ends in two replacement characters,
    // while the quote, backslash and line feed in the code are escaped.
    fixture.log().record("bad\"code\\\n", "mod\xFF\xC3");
    const std::string line = read_file(fixture.file());
    EXPECT_EQ(line, "{\"app_version\":\"0.6.0\",\"client_id\":\"" + kClientId +
                        "\",\"error_code\":\"bad\\\"code\\\\\\n\",\"module\":\"mod\xEF\xBF\xBD\xEF\xBF\xBD\","
                        "\"os\":\"linux\",\"timestamp\":0}\n");
    EXPECT_TRUE(runtime::json::parse(line).has_value());
}

TEST(ErrorLogLine, ReportTimeIsUtcWithAtLeastFourYearDigits) {
    // A time before 1970 is clamped to the epoch, so -5 reads the same as 0. The leap-year rows
    // cover both century rules: 2000 has a 29 February, being divisible by 400, while 2100 goes
    // from 28 February to 1 March. Year 10000 simply grows to five digits.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {-5, "1970-01-01T00:00:00Z"},
        {0, "1970-01-01T00:00:00Z"},
        {59, "1970-01-01T00:00:59Z"},
        {951'782'400, "2000-02-29T00:00:00Z"},
        {1'700'000'000, "2023-11-14T22:13:20Z"},
        {4'107'542'399, "2100-02-28T23:59:59Z"},
        {4'107'542'400, "2100-03-01T00:00:00Z"},  // 2100 is not a leap year
        {253'402'300'799, "9999-12-31T23:59:59Z"},
        {253'402'300'800, "10000-01-01T00:00:00Z"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(error_log::format_utc(seconds), text) << seconds;
    }
}

// What each file of the folder holds after one record: "line" is the new entry, "current" the former
// error.log, "old-N" the former error.log.N; a number missing from `after` must not exist.
TEST(ErrorLogRotation, ThresholdShiftAndGaps) {
    struct Case {
        std::string name;
        std::uintmax_t current_size;
        std::set<int> rotated_before;
        std::string current_after;
        std::map<int, std::string> after;
    };
    // The size is tested before the write and without counting the new line: 1,048,575 bytes still
    // takes the line and ends up over the threshold, while 1,048,576 rotates first. Each number
    // moves up by one on its own, so {1, 3} becomes {2, 4} plus the former error.log as 1, and the
    // hole at 3 is not closed.
    const std::vector<Case> cases = {
        {"one byte under the threshold", 1'048'575, {}, "current+line", {}},
        {"exactly the threshold", 1'048'576, {}, "line", {{1, "current"}}},
        {"one byte over", 1'048'577, {}, "line", {{1, "current"}}},
        {"full set shifts and drops the oldest",
         1'048'576,
         {1, 2, 3, 4, 5},
         "line",
         {{1, "current"}, {2, "old-1"}, {3, "old-2"}, {4, "old-3"}, {5, "old-4"}}},
        {"gaps are kept", 1'048'576, {1, 3}, "line", {{1, "current"}, {2, "old-1"}, {4, "old-3"}}},
        {"a lone fifth file is deleted", 2'000'000, {5}, "line", {{1, "current"}}},
        {"below the threshold nothing moves", 10, {1, 3}, "current+line", {{1, "old-1"}, {3, "old-3"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogFixture fixture;
        // Sparse files: a marker line, then zeros up to the size.
        write_file(fixture.file(), "current\n");
        fs::resize_file(fixture.file(), c.current_size);
        for (int n : c.rotated_before) {
            write_file(fixture.file(n), "old-" + std::to_string(n) + "\n");
        }

        fixture.log().record("db_error", "library");

        // The only line feed must be the last byte, so two entries, or an entry with something
        // after it, do not count as the new line.
        const auto is_new_line = [](std::string_view text) {
            return text.starts_with("{\"app_version\"") && text.ends_with("\"timestamp\":1700000000}\n") &&
                   text.find('\n') == text.size() - 1;
        };
        // Names a file by its content, which shows where it came from after the renames. A file
        // that starts with the marker must have kept its full size, or have grown by exactly one
        // entry; anything else is reported as damaged. Other files are named by their first line,
        // such as "old-3".
        const auto describe = [&](const fs::path& path) -> std::string {
            const std::string text = read_file(path);
            if (!text.starts_with("current\n")) {
                return is_new_line(text) ? "line" : text.substr(0, text.find('\n'));
            }
            if (text.size() == c.current_size) {
                return "current";
            }
            // The size comparison has to come first: substr throws when its start lies past the
            // end, which a truncated file would cause.
            const bool appended =
                text.size() > c.current_size && is_new_line(std::string_view(text).substr(c.current_size));
            return appended ? "current+line" : "damaged current";
        };
        EXPECT_EQ(describe(fixture.file()), c.current_after);
        for (int n = 1; n <= error_log::kKeptRotatedFiles; ++n) {
            const auto expected = c.after.find(n);
            if (expected == c.after.end()) {
                EXPECT_FALSE(fs::exists(fixture.file(n))) << "error.log." << n;
            } else {
                EXPECT_EQ(describe(fixture.file(n)), expected->second) << "error.log." << n;
            }
        }
        // The loop above stops at the last number that is kept. This catches a shift that renames
        // the fifth file to 6 instead of deleting it.
        EXPECT_FALSE(fs::exists(fixture.file(6)));
    }
}

// A failed rotation or write drops the line but not the hand-over, and the next record tries again.
TEST(ErrorLogRotation, FailuresLoseTheLineButNotTheHandOver) {
    LogFixture fixture;
    write_file(fixture.file(), "current\n");
    fs::resize_file(fixture.file(), 1'048'576);
    // A non-empty directory named error.log.5 cannot be deleted, so the rotation stops at its first step.
    write_file(fixture.file(5) / "blocker", "x");
    write_file(fixture.file(2), "old-2\n");

    fixture.log().record("db_error", "library");
    EXPECT_EQ(fs::file_size(fixture.file()), 1'048'576u) << "entry must be dropped, not appended";
    EXPECT_EQ(read_file(fixture.file(2)), "old-2\n");
    EXPECT_FALSE(fs::exists(fixture.file(1)));
    EXPECT_EQ(fixture.uploaded_codes(), std::vector<std::string>{"db_error"});

    fs::remove_all(fixture.file(5));
    // The file is still at the threshold, so this record starts the rotation again from the top:
    // old-2 moves to 3, the full file to 1, and the new line begins a fresh error.log. The dropped
    // "db_error" line is not made up for.
    fixture.log().record("network_error", "library");
    EXPECT_EQ(lines_of(fixture.file()).size(), 1u);
    EXPECT_EQ(read_file(fixture.file(3)), "old-2\n");
    EXPECT_EQ(fs::file_size(fixture.file(1)), 1'048'576u);

    // The current file cannot be opened for writing: nothing written, hand-over still happens.
    fs::remove(fixture.file());
    fs::create_directory(fixture.file());
    fixture.log().record("io_error", "settings_store");
    EXPECT_TRUE(fs::is_directory(fixture.file()));
    EXPECT_EQ(fixture.uploaded_codes(), (std::vector<std::string>{"db_error", "network_error", "io_error"}));
}

// A FIFO as the log file: opened for writing the usual way it waits for a reader (for good when none
// comes, holding whichever thread recorded, the main one included); with a reader, the lines would go to
// whoever reads. Either way the line is dropped at once and the hand-over still happens.
TEST(ErrorLogRotation, AFifoAsTheLogFileIsRefusedWithoutWaiting) {
    for (const bool with_reader : {false, true}) {
        LogFixture fixture;
        test_support::Fifo fifo(fixture.file());
        if (with_reader) {
            fifo.open_reader();
        }
        const bool returned = test_support::returns_within(
            2s, [&] { fixture.log().record("db_error", "library"); }, [&] { fifo.release_waiters(); });
        EXPECT_TRUE(returned) << "the record waited on the FIFO; reader: " << with_reader;
        // This matters most in the round with a reader, where an ordinary open for writing would
        // succeed at once and the line would end up in the pipe.
        EXPECT_EQ(fifo.read_waiting(), "") << "reader: " << with_reader;
        EXPECT_EQ(fixture.uploaded_codes(), std::vector<std::string>{"db_error"});
    }
}

TEST(ErrorLogThrottle, OncePerCodeEveryThreeHundredMonotonicSeconds) {
    struct Step {
        std::chrono::milliseconds advance;
        std::string code, module;
        bool handed_over;
    };
    // The advances add up. "db_error" is handed over at 0 s and again at 300 s, although it was
    // refused at 10 s and at 299.999 s, so a refused record does not restart the wait. At 599 s it
    // is 1 s short, and at 600 s both codes are due again, "network_error" having last gone out at
    // 300 s.
    const std::vector<Step> steps = {
        {0ms, "db_error", "library", true},
        {10s, "db_error", "library", false},
        {289'999ms, "db_error", "settings_store", false},  // 299.999 s after the hand-over
        {1ms, "db_error", "auth", true},                   // exactly 300 s passes
        {0ms, "network_error", "library", true},           // codes are independent
        {1s, "network_error", "account", false},           // the module plays no part
        {298s, "db_error", "library", false},              // 299 s after its last hand-over
        {1s, "db_error", "library", true},
        {0ms, "network_error", "library", true},
    };
    LogFixture fixture;
    std::size_t expected_uploads = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& step = steps[i];
        fixture.clock().advance(step.advance);
        fixture.log().record(step.code, step.module);
        expected_uploads += step.handed_over ? 1 : 0;
        const auto reports = fixture.reports();
        ASSERT_EQ(reports.size(), expected_uploads) << "step " << i;
        if (step.handed_over) {
            EXPECT_EQ(reports.back().error_code, step.code) << "step " << i;
            EXPECT_EQ(reports.back().module, step.module) << "step " << i;
        }
    }
    // Every record wrote its line, throttled or not.
    EXPECT_EQ(lines_of(fixture.file()).size(), steps.size());

    // After a restart the map is empty again.
    fixture.reopen();
    // The clock has not moved since "db_error" was last handed over, so a hand-over here can only
    // come from the log having forgotten it.
    fixture.log().record("db_error", "library");
    EXPECT_EQ(fixture.reports().size(), expected_uploads + 1);
}

// A clock whose monotonic reading can be set freely, also backwards, and can be made to throw.
class SettableClock final : public runtime::Clock {
  public:
    std::int64_t unix_now() const override { return 1'700'000'000; }
    // Only the monotonic reading can fail. The wall-clock time still works, so a record can write
    // its line before the throttle's reading throws.
    std::chrono::steady_clock::time_point monotonic_now() const override {
        if (fail) {
            throw std::runtime_error("clock failure");
        }
        return std::chrono::steady_clock::time_point(now);
    }
    // Starts at 1000 s rather than zero, so a test can step back and still have a positive
    // reading.
    std::chrono::nanoseconds now{1'000'000'000'000};
    bool fail = false;
};

TEST(ErrorLogThrottle, ClockReadingEarlierThanTheLastHandOverIsTooSoon) {
    SettableClock clock;
    LogFixture fixture(&clock);
    fixture.log().record("db_error", "library");
    // The hand-over was at 1000 s and this record comes at 999 s. The negative difference must
    // count as too soon, not as a long time passed. The third record, at 1300 s, is exactly 300 s
    // after the first and goes out, which makes two reports.
    clock.now -= 1s;
    fixture.log().record("db_error", "library");
    clock.now += 1s + 300s;
    fixture.log().record("db_error", "library");
    EXPECT_EQ(fixture.reports().size(), 2u);
}

TEST(ErrorLogState, ExceptionUnderTheLockPoisonsEveryLaterRecord) {
    SettableClock clock;
    LogFixture fixture(&clock);
    fixture.log().record("first", "m");
    ASSERT_FALSE(fixture.log().poisoned());

    clock.fail = true;
    fixture.log().record("second", "m");  // must not throw
    EXPECT_TRUE(fixture.log().poisoned());
    clock.fail = false;
    // The clock works again, yet this record leaves neither a line nor a report: the poisoned
    // state does not heal. "second" has a line but no report, since the throw came between the
    // two.
    fixture.log().record("third", "m");

    const auto lines = lines_of(fixture.file());
    ASSERT_EQ(lines.size(), 2u) << "the line of the failing call was written before the throw; none after";
    EXPECT_NE(lines[1].find("\"second\""), std::string::npos);
    EXPECT_EQ(fixture.uploaded_codes(), std::vector<std::string>{"first"});
}

TEST(ErrorLogState, UploaderRunsOutsideTheLockAndItsFailureIsSwallowed) {
    auto dir = test_support::make_temp_dir("error-log-upload");
    test_support::FakeClock clock;
    // Declared before the options because the uploader below records through it. It is still null
    // when the lambda is built and is filled by open(), before the first record can call the
    // uploader.
    std::unique_ptr<ErrorLog> log;
    std::vector<std::string> codes;
    bool inner_finished = true;
    error_log::Options options{
        .app_data_dir = dir, .client_id = kClientId, .app_version = "0.6.0", .os = "linux", .uploader = {}};
    options.clock = &clock;
    options.uploader = [&](Report report) {
        codes.push_back(report.error_code);
        if (report.error_code == "outer") {
            // Another thread records while this hand-over runs; it would block forever if the lock were held.
            auto inner = std::async(std::launch::async, [&] { log->record("inner", "m"); });
            inner_finished = inner.wait_for(10s) == std::future_status::ready;
        } else if (report.error_code == "throws") {
            throw std::runtime_error("upload could not start");
        }
    };
    log = ErrorLog::open(options);
    ASSERT_NE(log, nullptr);

    log->record("outer", "m");
    EXPECT_TRUE(inner_finished);
    log->record("throws", "m");
    // The time of a hand-over is noted even when the uploader throws, so a failing upload is not
    // retried on every record. The line is still written, which gives four lines but only three
    // codes.
    log->record("throws", "m");  // throttled although the first hand-over failed
    EXPECT_FALSE(log->poisoned());
    EXPECT_EQ(codes, (std::vector<std::string>{"outer", "inner", "throws"}));
    EXPECT_EQ(lines_of(log->current_file()).size(), 4u);
    fs::remove_all(dir);
}

// Eight threads write across a rotation: no line is torn, lost or doubled.
TEST(ErrorLogConcurrency, EightThreadsWriteWholeLines) {
    LogFixture fixture;
    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    // Fill error.log with real lines to just below the threshold so the rotation happens mid-run.
    const std::string filler = error_log::format_line({.app_version = "0.6.0",
                                                       .client_id = kClientId,
                                                       .error_code = "filler",
                                                       .module = "m",
                                                       .os = "linux",
                                                       .timestamp = 1});
    std::string prefill;
    // Stops between 20 and 21 filler lines short of the threshold, so the threads cross it early
    // in their run. Their 4000 lines are at most 155 bytes each, about 620 KB together, which is
    // too little for a second rotation: error.log.1 and error.log hold everything.
    while (prefill.size() + filler.size() < error_log::kRotateAtBytes - 20 * filler.size()) {
        prefill += filler;
    }
    write_file(fixture.file(), prefill);

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // threads run.
        workers.emplace_back([&fixture, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Code and module together are unique to one record, which is what lets the check
                // below tell a lost line from a doubled one.
                fixture.log().record("code_" + std::to_string(t), "module_" + std::to_string(i));
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }

    ASSERT_TRUE(fs::exists(fixture.file(1))) << "the run was meant to cross the threshold";
    std::map<std::string, std::set<std::string>> seen;  // code -> modules
    std::size_t filler_lines = 0;
    for (const auto& file : {fixture.file(1), fixture.file()}) {
        for (const auto& line : lines_of(file)) {
            const auto parsed = runtime::json::parse(line);
            ASSERT_TRUE(parsed && parsed->is_object() && parsed->size() == 6) << line;
            const auto code = (*parsed)["error_code"].get<std::string>();
            if (code == "filler") {
                ++filler_lines;
            } else {
                // A failed insert means the same record was found twice, in one file or across
                // both. Lost records show up later as a set with fewer than 500 modules.
                EXPECT_TRUE(seen[code].insert((*parsed)["module"].get<std::string>()).second) << line;
            }
        }
    }
    EXPECT_EQ(filler_lines, prefill.size() / filler.size());
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads));
    for (const auto& [code, modules] : seen) {
        EXPECT_EQ(modules.size(), static_cast<std::size_t>(kPerThread)) << code;
    }
    // The fake clock stands still for the whole run, so each of the eight codes passes the
    // throttle once. The filler lines were written straight to the file and never reached the
    // uploader.
    EXPECT_EQ(fixture.reports().size(), static_cast<std::size_t>(kThreads)) << "one hand-over per code";
}

// The process-wide log can be set only once, so this one test walks its whole life.
TEST(ErrorLogProcess, NoOpBeforeInitThenSetOnce) {
    const auto dir = test_support::make_temp_dir("error-log-process");
    std::vector<std::string> uploaded;
    const auto options_for = [&](const fs::path& app_data_dir) {
        return error_log::Options{.app_data_dir = app_data_dir,
                                  .client_id = kClientId,
                                  .app_version = "0.6.0",
                                  .os = "linux",
                                  .uploader = [&](Report report) { uploaded.push_back(report.error_code); }};
    };

    error_log::record("before_init", "app");

    // An app data folder that is a regular file cannot hold "logs": the state stays unset.
    write_file(dir / "not-a-folder", "x");
    // The failure is not reported to the caller and does not use up the one chance to set the log:
    // the init with a usable folder below still takes effect.
    error_log::init(options_for(dir / "not-a-folder"));
    error_log::record("after_failed_init", "app");

    error_log::init(options_for(dir / "first"));
    EXPECT_TRUE(fs::is_directory(dir / "first" / "logs")) << "init creates the folder with its parents";
    EXPECT_FALSE(fs::exists(dir / "first" / "logs" / "error.log")) << "records before init leave no trace";
    EXPECT_TRUE(uploaded.empty());

    // A later init still creates its own folder (each start-up needs it), but the first state stays.
    error_log::init(options_for(dir / "second"));
    EXPECT_TRUE(fs::is_directory(dir / "second" / "logs")) << "a second init creates its folder";
    // The line and the report both go to the log set by the first successful init. The second
    // folder exists by now but gets no error.log.
    error_log::record("after_init", "app");

    const auto lines = lines_of(dir / "first" / "logs" / "error.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"error_code\":\"after_init\""), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "second" / "logs" / "error.log"));
    EXPECT_EQ(uploaded, std::vector<std::string>{"after_init"});
    fs::remove_all(dir);
}

}  // namespace
