#pragma once
// Measures this machine's download speed against the speed-test service's download endpoint: one warm-up
// request, then up to five 10 MB samples, their trimmed mean stored as one row of speed_test_result. Only
// the newest stored row is ever read back, by the estimates too.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include "db/db.h"
#include "runtime/async/clock.h"
#include "runtime/http/endpoints.h"
#include "runtime/http/http_client.h"
#include "speed_test/error.h"

namespace speed_test {

inline constexpr std::uint64_t kWarmupBytes = 1'000'000;
inline constexpr std::uint64_t kSampleBytes = 10'000'000;
inline constexpr int kMaxSamples = 5;

// The run's limits. The defaults are the product's; tests shorten them.
struct Limits {
    std::chrono::milliseconds warmup_timeout{5'000};
    std::chrono::milliseconds sample_timeout{8'000};
    // No new sample starts once this many whole seconds have passed since the warm-up ended.
    std::chrono::seconds budget{30};
    std::chrono::milliseconds pause{200};
};

struct SpeedTestResult {
    double mbps = 0;
    std::int64_t measured_at = 0;
    std::uint64_t bytes_received = 0;
    std::uint64_t elapsed_ms = 0;
    std::vector<double> samples;  // in the order measured
};

struct SpeedMeasurement {
    double mbps = 0;
    std::int64_t measured_at = 0;

    bool operator==(const SpeedMeasurement&) const = default;
};

// What a run needs; all of it outlives the run.
struct Probe {
    runtime::HttpClient& http;
    const runtime::Endpoints& endpoints;
    // Measures the samples (monotonic) and stamps measured_at (wall clock).
    const runtime::Clock& clock;
    Limits limits{};
};

// The figure of n samples: none for 0, the mean for 1 or 2, else the mean without the smallest and the
// largest value.
[[nodiscard]] std::optional<double> trimmed_mean(std::span<const double> samples);

// One whole run; on success the figure is stored. Any failure drops the samples taken and stores nothing.
// Writes a line to stderr for a sample answered with a non-2xx status and for a body that broke off.
[[nodiscard]] boost::asio::awaitable<std::expected<SpeedTestResult, SpeedTestError>> run(db::Db& db,
                                                                                         const Probe& probe);

// The newest stored result by measured_at; none when no run was ever stored.
[[nodiscard]] std::expected<std::optional<SpeedMeasurement>, db::DbError> latest(db::Db& db);

// {"mbps","measured_at","bytes_received","elapsed_ms","samples"}; a non-finite float as null.
[[nodiscard]] nlohmann::ordered_json to_json(const SpeedTestResult& result);
// {"mbps","measured_at"}, or null.
[[nodiscard]] nlohmann::ordered_json to_json(const std::optional<SpeedMeasurement>& latest);

// A float as JSON, null when it is not finite.
[[nodiscard]] nlohmann::ordered_json finite_or_null(double value);

}  // namespace speed_test
