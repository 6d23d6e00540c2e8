#pragma once
// The text forms of one error: the log line and the report time.

#include <cstdint>
#include <string>
#include <string_view>

namespace error_log {

struct LineFields {
    std::string_view app_version;
    std::string_view client_id;
    std::string_view error_code;
    std::string_view module;
    std::string_view os;
    std::int64_t timestamp;  // Unix seconds
};

// Compact JSON with the keys in byte order, then "\n". Text that is not UTF-8 becomes U+FFFD; never throws
// except for lack of memory.
[[nodiscard]] std::string format_line(const LineFields& fields);

// "YYYY-MM-DDTHH:MM:SSZ" in UTC by the proleptic Gregorian calendar; the year has at least four digits.
// Times before 1970 are clamped to the epoch (the clock never gives them).
[[nodiscard]] std::string format_utc(std::int64_t unix_seconds);

}  // namespace error_log
