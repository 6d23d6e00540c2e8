/*
 * Builds the texts for one recorded error: the JSON log line and the UTC report time. The time is
 * split into whole days, which become a calendar date by integer arithmetic, and the seconds left
 * in the day. No state is kept, and no time zone or locale is consulted for the date.
 */
#include "error_log/entry.h"

#include <cinttypes>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "runtime/text/json.h"

namespace error_log {
namespace {

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Days since 1970-01-01 to a Gregorian date (Howard Hinnant's civil_from_days), in 64-bit arithmetic so that
// no clock reading can overflow it.
Civil civil_from_days(std::int64_t days) {
    // Moves day zero to 1 March of year 0, so a leap day is the last day of its counted year. Day
    // 11016 becomes 730484: era 4, year 399 of the era, day of year 365, which comes out as
    // 2000-02-29.
    days += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down: -1 belongs
    // to era -1.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto day_of_era = static_cast<std::uint64_t>(days - era * 146097);
    const std::uint64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::uint64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::uint64_t shifted_month = (5 * day_of_year + 2) / 153;
    const auto day = static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

}  // namespace

std::string format_line(const LineFields& fields) {
    // nlohmann::json keeps object keys sorted, which is the order the line needs.
    const nlohmann::json line = {
        {"app_version", fields.app_version},
        {"client_id", fields.client_id},
        {"error_code", fields.error_code},
        {"module", fields.module},
        {"os", fields.os},
        {"timestamp", fields.timestamp},
    };
    // JSON escapes line breaks inside strings, so this newline is the record's only one.
    return runtime::json::dump(line) + "\n";
}

std::string format_utc(std::int64_t unix_seconds) {
    const std::int64_t seconds = unix_seconds < 0 ? 0 : unix_seconds;
    const Civil date = civil_from_days(seconds / 86400);
    const std::int64_t of_day = seconds % 86400;
    // Ample: the largest input has a twelve-digit year, 28 characters in all.
    char text[64];
    std::snprintf(text, sizeof text, "%04" PRId64 "-%02u-%02uT%02d:%02d:%02dZ", date.year, date.month,
                  date.day, static_cast<int>(of_day / 3600), static_cast<int>(of_day % 3600 / 60),
                  static_cast<int>(of_day % 60));
    return text;
}

}  // namespace error_log
