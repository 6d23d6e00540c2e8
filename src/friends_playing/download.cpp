/*
 * Finds the download size and time of one game and writes them as JSON. download_column asks the
 * crowd first and returns at once when that gives a size; otherwise it keeps the speed the crowd
 * lookup may have brought and takes the size from storage_requirement. That one looks in the
 * app_storage_requirement table, then asks the store, picks this platform's minimum text out of
 * the answer, has parse_requirement_bytes read it, and stores the result, also when it is none.
 */
#include "friends_playing/download.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "db/rows.h"
#include "platform/os.h"
#include "runtime/text/json.h"
#include "runtime/text/json_writer.h"
#include "runtime/text/unicode.h"
#include "runtime/text/unicode_case.h"

namespace friends_playing {
namespace {

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// Converting a double outside the range of the target integer is undefined in C++, so both ends
// are caught first. The negated test also sends NaN to 0, and the upper bound is 2^64, the first
// double too large: 2e19 gives the largest u64.
std::uint64_t saturating_u64(double value) {
    if (!(value > 0)) {
        return 0;
    }
    if (value >= 18446744073709551616.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(value);
}

struct StoredRequirement {
    std::optional<std::uint64_t> bytes;
    std::int64_t fetched_at = 0;
};

// A row whose count this module did not write (below zero) counts as none, so the store is asked again.
std::expected<std::optional<StoredRequirement>, db::DbError> read_requirement(const db::Statement& row) {
    std::optional<std::int64_t> bytes;
    StoredRequirement stored;
    if (auto read = db::first_failure(
            {db::take(row.optional_integer(0), bytes), db::take(row.integer(1), stored.fetched_at)});
        !read) {
        return std::unexpected(std::move(read.error()));
    }
    if (bytes && *bytes < 0) {
        return std::nullopt;
    }
    if (bytes) {
        stored.bytes = static_cast<std::uint64_t>(*bytes);
    }
    return stored;
}

std::expected<std::optional<StoredRequirement>, db::DbError> read_stored(db::Db& db, std::uint32_t app_id) {
    auto row = db.with([app_id](db::Connection& connection) {
        return db::read_by_key(connection,
                               "SELECT bytes, fetched_at FROM app_storage_requirement WHERE app_id = ?",
                               app_id, read_requirement);
    });
    if (!row) {
        return std::unexpected(std::move(row.error()));
    }
    // Folds two kinds of absence into one: no row for the app, and a row that read_requirement
    // rejected. A row with empty `bytes` stays a value and counts as an answer that named no size.
    return row->value_or(std::nullopt);
}

// Keeps one row per app: a later answer replaces both the size and the time, and one without a
// size clears an earlier size. The write's result is dropped: the caller has its answer either
// way, and the next call asks the store again.
void store(db::Db& db, std::uint32_t app_id, std::optional<std::uint64_t> bytes, std::int64_t fetched_at) {
    // Counts beyond i64 are stored as its largest value; SQLite has no wider integer.
    std::optional<std::int64_t> stored;
    if (bytes) {
        stored = static_cast<std::int64_t>(
            std::min<std::uint64_t>(*bytes, std::numeric_limits<std::int64_t>::max()));
    }
    (void)db.write([&](db::Connection& connection) {
        return db::run_once(
            connection,
            "INSERT INTO app_storage_requirement (app_id, bytes, fetched_at) VALUES (?, ?, ?) "
            "ON CONFLICT(app_id) DO UPDATE SET bytes = excluded.bytes, fetched_at = excluded.fetched_at",
            std::int64_t{app_id}, stored, fetched_at);
    });
}

// The "minimum" text of this platform's requirements in an app-details answer; none on any other shape.
std::optional<std::string> minimum_text(const nlohmann::json& root, std::uint32_t app_id) {
    // A null pointer stands for a missing member or a value that is no object, so the chain below
    // can stop at any level of an unexpected answer without an exception.
    const auto member = [](const nlohmann::json& object, std::string_view name) -> const nlohmann::json* {
        if (!object.is_object()) {
            return nullptr;
        }
        const auto it = object.find(name);
        return it == object.end() ? nullptr : &*it;
    };
    const auto* app = member(root, std::to_string(app_id));
    const auto* data = app && app->is_object() ? member(*app, "data") : nullptr;
    const auto* requirements =
        data && data->is_object() ? member(*data, platform::store_requirements_member()) : nullptr;
    const auto* minimum =
        requirements && requirements->is_object() ? member(*requirements, "minimum") : nullptr;
    if (minimum == nullptr || !minimum->is_string()) {
        return std::nullopt;
    }
    return minimum->get<std::string>();
}

}  // namespace

// "Storage: 50 GB available space" is lowered, the label ends at offset 8, the digits give 50, the
// unit is "gb", and the result is 50,000,000,000.
std::optional<std::uint64_t> parse_requirement_bytes(std::string_view text) {
    const std::string lowered = runtime::unicode::to_lower_full(text);
    std::size_t at = std::string::npos;
    for (const auto label : kStorageLabels) {
        if (const auto found = lowered.find(label); found != std::string::npos) {
            at = found + label.size();
            break;
        }
    }
    if (at == std::string::npos) {
        return std::nullopt;
    }
    // Skips words between label and number, as in "storage: at least 20 gb". Without a later digit
    // `at` reaches the end and the run is empty.
    while (at < lowered.size() && !is_ascii_digit(lowered[at])) {
        ++at;
    }
    std::size_t end = at;
    while (end < lowered.size() &&
           (is_ascii_digit(lowered[end]) || lowered[end] == ',' || lowered[end] == '.')) {
        ++end;
    }
    std::string run = lowered.substr(at, end - at);
    if (run.empty()) {
        return std::nullopt;
    }
    // from_chars takes only a period as the decimal sign, so "1,5" becomes "1.5".
    std::ranges::replace(run, ',', '.');
    double number = 0;
    const auto [stop, error] = std::from_chars(run.data(), run.data() + run.size(), number);
    // "1.500.000" reads as 1.5 with text left over: that is not a number.
    if (error != std::errc{} || stop != run.data() + run.size()) {
        return std::nullopt;
    }
    // Only the first two bytes after the spaces decide the unit, so "20gb" and "20 gb of space"
    // both work, while "20 gib" starts with "gi" and gives none.
    const std::string_view rest = runtime::unicode::trim_start(std::string_view(lowered).substr(end));
    if (rest.size() < 2) {
        return std::nullopt;
    }
    const std::string_view unit = rest.substr(0, 2);
    double factor = 0;
    if (unit == "tb") {
        factor = 1e12;
    } else if (unit == "gb") {
        factor = 1e9;
    } else if (unit == "mb") {
        factor = 1e6;
    } else {
        return std::nullopt;
    }
    const std::uint64_t bytes = saturating_u64(number * factor);
    // A product below one byte is cut to 0, just like a stated "0 gb"; both count as no size.
    if (bytes == 0) {
        return std::nullopt;
    }
    return bytes;
}

boost::asio::awaitable<std::optional<std::uint64_t>> storage_requirement(db::Db& db,
                                                                         const steam_api::Web& web,
                                                                         std::uint32_t app_id) {
    // A failed read counts like a missing row and leads to the request. A fresh row without a size
    // ends here too, so a game whose text names none is not asked about each time. An age of
    // 2,591,999 seconds still answers, 2,592,000 asks again.
    if (auto stored = read_stored(db, app_id);
        stored && *stored && db::unix_now(db.clock()) - (*stored)->fetched_at <= kRequirementFreshSeconds) {
        co_return (*stored)->bytes;
    }
    runtime::HttpRequest request(web.endpoints.url(runtime::Endpoint::steam_store, kAppDetailsPath) +
                                 "?appids=" + std::to_string(app_id) + "&filters=basic");
    auto reply = co_await web.http.send(std::move(request));
    if (!reply || reply->status < 200 || reply->status > 299) {
        co_return std::nullopt;
    }
    const auto root = runtime::json::parse(reply->body, runtime::json::Duplicates::keep_last);
    // A body that is no JSON is treated like a failed request: nothing is stored and an existing
    // row keeps its old time.
    if (!root) {
        co_return std::nullopt;
    }
    std::optional<std::uint64_t> bytes;
    if (const auto minimum = minimum_text(*root, app_id)) {
        bytes = parse_requirement_bytes(*minimum);
    }
    store(db, app_id, bytes, db::unix_now(db.clock()));
    co_return bytes;
}

boost::asio::awaitable<PlayingDownload> download_column(db::Db& db, const crowdsource::Lookup& lookup,
                                                        const steam_api::Web& web, std::uint32_t app_id) {
    auto estimate = co_await crowdsource::download_estimate(db, lookup, app_id);
    // Stays empty when the lookup failed or knew no speed; a size from the store then leads to
    // DownloadNeedsSpeedTest.
    std::optional<double> mbps;
    if (estimate) {
        if (const auto* ready = std::get_if<crowdsource::Ready>(&*estimate)) {
            co_return DownloadReady{ready->size_bytes, SizeSource::crowd, ready->estimate_seconds};
        }
        if (const auto* needs = std::get_if<crowdsource::NeedsSpeedTest>(&*estimate)) {
            co_return DownloadNeedsSpeedTest{needs->size_bytes, SizeSource::crowd};
        }
        if (const auto* unknown = std::get_if<crowdsource::SizeUnknown>(&*estimate)) {
            mbps = unknown->mbps;
        } else if (const auto* unavailable = std::get_if<crowdsource::SizeUnavailable>(&*estimate)) {
            mbps = unavailable->mbps;
        }
    }
    const auto bytes = co_await storage_requirement(db, web, app_id);
    if (!bytes) {
        co_return DownloadSizeUnknown{};
    }
    if (mbps) {
        co_return DownloadReady{*bytes, SizeSource::requirement,
                                crowdsource::estimate_seconds(*mbps, *bytes)};
    }
    co_return DownloadNeedsSpeedTest{*bytes, SizeSource::requirement};
}

namespace {

std::string_view size_source_text(SizeSource source) {
    return source == SizeSource::crowd ? "crowd" : "requirement";
}

}  // namespace

// The status decides which members follow, so a reader has to look at it before the size;
// estimate_seconds is there only for "ready".
void write_download(runtime::json::Writer& out, const PlayingDownload& download) {
    using namespace std::string_view_literals;
    out.begin_object();
    if (const auto* ready = std::get_if<DownloadReady>(&download)) {
        out.member("status", "ready"sv);
        out.member("size_bytes", ready->size_bytes);
        out.member("size_source", size_source_text(ready->size_source));
        out.member("estimate_seconds", ready->estimate_seconds);
    } else if (const auto* needs = std::get_if<DownloadNeedsSpeedTest>(&download)) {
        out.member("status", "needs_speed_test"sv);
        out.member("size_bytes", needs->size_bytes);
        out.member("size_source", size_source_text(needs->size_source));
    } else {
        out.member("status", "size_unknown"sv);
    }
    out.end_object();
}

}  // namespace friends_playing
