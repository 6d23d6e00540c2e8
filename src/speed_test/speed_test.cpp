/*
 * Times downloads made one after another and reduces them to one figure in megabits per second.
 * run drives it: after the warm-up it loops over take_sample, converts each sample with
 * sample_mbps, reduces the list with trimmed_mean and stores the figure before returning it.
 * judge_reply decides whether a reply is a sample or an error, and the first error ends the run.
 * latest reads back what store wrote, and the to_json overloads shape both results for the
 * commands. Between calls, only the database row remains.
 */
#include "speed_test/speed_test.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "db/rows.h"
#include "runtime/async/async.h"
#include "runtime/text/unicode.h"

// g++ 12 follows asio's coroutine frame allocator into aligned_alloc when a coroutine of this file is inlined
// into another, but not into the matching member operator delete, and calls the pair mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace speed_test {
namespace {

using Clock = std::chrono::steady_clock;

std::string down_url(const runtime::Endpoints& endpoints) {
    return endpoints.url(runtime::Endpoint::speed_test, "/__down");
}

void write_line(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// The query is added again here because `url` comes without it; `number` counts from 1.
std::string status_line(std::uint16_t status, const std::string& url, int number, std::string_view preview) {
    return "[speed_test] Cloudflare returned HTTP " + std::to_string(status) + " for " + url +
           "?bytes=" + std::to_string(kSampleBytes) + " on sample " + std::to_string(number) +
           "; body preview: " + std::string(preview);
}

// The warm-up opens the way (name lookup, TLS) and is dropped as soon as the reply head is in: the first
// piece of body aborts it. Whatever happens is ignored.
boost::asio::awaitable<void> warm_up(const Probe& probe, const std::string& url) {
    runtime::HttpRequest request(url + "?bytes=" + std::to_string(kWarmupBytes));
    request.timeout = probe.limits.warmup_timeout;
    (void)co_await probe.http.send_streaming(std::move(request),
                                             [](const runtime::HttpChunk&) { return false; });
}

// `bytes` is the size of the body that arrived, and `took` spans the whole request, including the
// wait for the reply head.
struct Sample {
    std::uint64_t bytes = 0;
    Clock::duration took{};
};

using SampleResult = std::expected<Sample, SpeedTestError>;

// What a sample's reply comes to. Kept out of the coroutine: g++ 12 takes the error temporaries of a
// co_return in a coroutine frame for uninitialised when it destroys them.
SampleResult judge_reply(const runtime::HttpResult& reply, const std::string& url, int number,
                         Clock::duration took) {
    if (!reply) {
        const runtime::HttpFailure& failure = reply.error();
        // Without a head there is no status to report, so only the kind of transport failure
        // decides.
        if (!failure.head_received()) {
            return std::unexpected(failure.kind == runtime::HttpError::timeout ? SpeedTestError(Timeout{})
                                                                               : SpeedTestError(Network{}));
        }
        // A refusing status wins over the way the body failed: a 503 whose body then timed out is
        // reported as Status, not Timeout.
        if (failure.head_status < 200 || failure.head_status > 299) {
            // The body of a refusal could not be read whole: the line says so instead of quoting it.
            write_line(status_line(failure.head_status, url, number, "<no body>"));
            return std::unexpected(Status{failure.head_status});
        }
        // The head was 2xx but the body stalled; unlike other broken bodies, this writes no line.
        if (failure.kind == runtime::HttpError::timeout) {
            return std::unexpected(Timeout{});
        }
        write_line("[speed_test] body read error on sample " + std::to_string(number) + ": " +
                   std::string(runtime::http_error_code(failure.kind)));
        return std::unexpected(Network{});
    }
    if (reply->status < 200 || reply->status > 299) {
        const std::string text = runtime::unicode::decode_lossy(reply->body);
        write_line(status_line(reply->status, url, number, runtime::unicode::first_characters(text, 400)));
        return std::unexpected(Status{reply->status});
    }
    // The size received is counted, not the size asked for, so a short 2xx body still gives a true
    // rate.
    return Sample{reply->body.size(), took};
}

boost::asio::awaitable<SampleResult> take_sample(const Probe& probe, const std::string& url, int number) {
    // The clock starts before the request is built, so connecting and waiting for the first byte
    // count towards the sample.
    const auto t0 = probe.clock.monotonic_now();
    runtime::HttpRequest request(url + "?bytes=" + std::to_string(kSampleBytes));
    request.timeout = probe.limits.sample_timeout;
    const runtime::HttpResult reply = co_await probe.http.send(std::move(request));
    // The second clock reading is taken after the await, once the whole reply is in.
    co_return judge_reply(reply, url, number, probe.clock.monotonic_now() - t0);
}

// Bytes times 8, per second, in millions: 10,000,000 bytes in 2.5 s are 80,000,000 bits, which
// gives 32.
double sample_mbps(const Sample& sample) {
    using std::chrono::duration_cast;
    // Splits the time into whole seconds and the nanoseconds left over, then joins them as a
    // double: 2.5 s becomes 2 and 500,000,000.
    const auto whole = duration_cast<std::chrono::seconds>(sample.took);
    const auto nanos = duration_cast<std::chrono::nanoseconds>(sample.took - whole);
    const double seconds = static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
    // A clock that did not advance would mean a division by zero; such a sample counts as 0
    // instead.
    if (!(seconds > 0)) {
        return 0.0;
    }
    return (static_cast<double>(sample.bytes) * 8) / seconds / 1e6;
}

std::expected<void, db::DbError> store(db::Db& db, double mbps, std::int64_t measured_at) {
    return db.with([&](db::Connection& connection) {
        return db::run_once(connection, "INSERT INTO speed_test_result (mbps, measured_at) VALUES (?, ?)",
                            mbps, measured_at);
    });
}

}  // namespace

std::optional<double> trimmed_mean(std::span<const double> samples) {
    if (samples.empty()) {
        return std::nullopt;
    }
    // Dropping two values needs at least three; with two samples the divisor below would be zero.
    if (samples.size() < 3) {
        return std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
    }
    // Sorting works on a copy, so the caller's samples keep the order in which they were measured.
    std::vector<double> sorted(samples.begin(), samples.end());
    std::ranges::sort(sorted);
    // For 50, 10, 70, 60, 90 the sorted inner values are 50, 60, 70, so the result is 180 / 3 =
    // 60. Just one value goes at each end, even when the extreme occurs twice.
    const double middle = std::accumulate(sorted.begin() + 1, sorted.end() - 1, 0.0);
    return middle / static_cast<double>(sorted.size() - 2);
}

boost::asio::awaitable<std::expected<SpeedTestResult, SpeedTestError>> run(db::Db& db, const Probe& probe) {
    const std::string url = down_url(probe.endpoints);
    co_await warm_up(probe, url);

    // The budget starts after the warm-up, so a slow connection setup does not use it up.
    const auto start = probe.clock.monotonic_now();
    SpeedTestResult result;
    Clock::duration total{};
    for (int i = 0; i < kMaxSamples; ++i) {
        // The cast drops the fraction: at 29.9 s the elapsed time is 29, so with the default
        // budget of 30 one more sample may start. The check does not interrupt a running sample,
        // so a run can outlast the budget by a pause and a sample timeout.
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::seconds>(probe.clock.monotonic_now() - start);
        if (elapsed >= probe.limits.budget) {
            break;
        }
        // The pause falls between samples only. It uses up budget but is not part of a sample's
        // time, because take_sample starts its own clock afterwards.
        if (i > 0) {
            co_await runtime::sleep_for(probe.limits.pause);
        }
        auto sample = co_await take_sample(probe, url, i + 1);
        if (!sample) {
            co_return std::unexpected(std::move(sample.error()));
        }
        result.samples.push_back(sample_mbps(*sample));
        result.bytes_received += sample->bytes;
        total += sample->took;
    }
    // Empty only if the budget was spent before the first sample, as with a budget of zero.
    const auto figure = trimmed_mean(result.samples);
    if (!figure) {
        co_return std::unexpected(SpeedTestError(NoSamples{}));
    }
    result.mbps = *figure;
    // A wall clock set before 1970 would give a negative time; it is stored as 0.
    result.measured_at = std::max<std::int64_t>(0, probe.clock.unix_now());
    // A failed insert fails the run, so a caller that gets a result knows its row was written.
    if (auto stored = store(db, result.mbps, result.measured_at); !stored) {
        co_return std::unexpected(SpeedTestError(std::move(stored.error())));
    }
    // `total` adds up the samples alone, without warm-up or pauses. The fraction of a millisecond
    // is cut off: 2.3456789 s gives 2 * 1000 + 345 = 2345.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(total);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(total - whole);
    result.elapsed_ms = static_cast<std::uint64_t>(whole.count()) * 1000 +
                        static_cast<std::uint64_t>(nanos.count()) / 1'000'000;
    co_return result;
}

std::expected<std::optional<SpeedMeasurement>, db::DbError> latest(db::Db& db) {
    return db.with([](db::Connection& connection) {
        return db::read_first_row(
            connection, "SELECT mbps, measured_at FROM speed_test_result ORDER BY measured_at DESC LIMIT 1",
            [](const db::Statement& row) -> std::expected<SpeedMeasurement, db::DbError> {
                SpeedMeasurement measurement;
                // Both columns are read before the check; a failure in either one fails the call
                // instead of returning a half-filled measurement.
                if (auto read = db::first_failure({db::take(row.real(0), measurement.mbps),
                                                   db::take(row.integer(1), measurement.measured_at)});
                    !read) {
                    return std::unexpected(std::move(read.error()));
                }
                return measurement;
            });
    });
}

// JSON has no way to write NaN or infinity, so they become null here.
nlohmann::ordered_json finite_or_null(double value) {
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

// ordered_json keeps insertion order, so the order of these assignments is the order of the keys
// in the output.
nlohmann::ordered_json to_json(const SpeedTestResult& result) {
    nlohmann::ordered_json out;
    out["mbps"] = finite_or_null(result.mbps);
    out["measured_at"] = result.measured_at;
    out["bytes_received"] = result.bytes_received;
    out["elapsed_ms"] = result.elapsed_ms;
    auto samples = nlohmann::ordered_json::array();
    // Lists each sample, including the two that trimmed_mean left out of the figure.
    for (const double s : result.samples) {
        samples.push_back(finite_or_null(s));
    }
    out["samples"] = std::move(samples);
    return out;
}

nlohmann::ordered_json to_json(const std::optional<SpeedMeasurement>& latest) {
    if (!latest) {
        return nullptr;
    }
    nlohmann::ordered_json out;
    out["mbps"] = finite_or_null(latest->mbps);
    out["measured_at"] = latest->measured_at;
    return out;
}

}  // namespace speed_test
