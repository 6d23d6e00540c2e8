#pragma once
// Download estimates from the crowd: the product service's median installation size of a game, turned into
// a time with this machine's latest speed test. Every lookup of the process waits for one of six permits,
// handed out in arrival order, so the page's estimates and the friends-playing report together never have
// more than six lookups at the service.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include "db/db.h"
#include "morvaine_api/api_key.h"
#include "morvaine_api/client.h"
#include "runtime/async/semaphore.h"

namespace crowdsource {

inline constexpr std::size_t kLookupPermits = 6;
// Fewer samples than this and the service's median is not trusted.
inline constexpr std::uint32_t kMinSamples = 3;

// The process's lookup permits: one instance, a managed state made at start-up.
class LookupPermits {
  public:
    LookupPermits() : semaphore_(kLookupPermits) {}
    [[nodiscard]] runtime::Semaphore& semaphore() { return semaphore_; }

  private:
    runtime::Semaphore semaphore_;
};

struct Ready {
    std::uint32_t app_id = 0;
    std::uint64_t size_bytes = 0;
    std::uint32_t sample_count = 0;
    double mbps = 0;
    std::uint64_t estimate_seconds = 0;
};
struct NeedsSpeedTest {
    std::uint32_t app_id = 0;
    std::uint64_t size_bytes = 0;
    std::uint32_t sample_count = 0;
};
struct SizeUnknown {
    std::uint32_t app_id = 0;
    std::optional<double> mbps;
};
struct SizeUnavailable {
    std::uint32_t app_id = 0;
    std::optional<double> mbps;
    std::string reason;  // the failed lookup's code
};

using DownloadEstimate = std::variant<Ready, NeedsSpeedTest, SizeUnknown, SizeUnavailable>;

using ApiKeySource = morvaine_api::ApiKeySource;

// What a lookup needs; all of it outlives the lookups.
struct Lookup {
    const morvaine_api::Client& client;
    ApiKeySource api_key;
    LookupPermits& permits;
};

// Seconds to download `bytes` at 85 % of `mbps`: rate = ((mbps × 1e6) × 0.125) × 0.85 bytes per second,
// rounded half away from zero and saturated into u64 (NaN gives 0). A speed or rate not above 0 gives 0.
[[nodiscard]] std::uint64_t estimate_seconds(double mbps, std::uint64_t bytes);

// The estimate of one game. Only reading the latest speed test can fail; every failure of the lookup is
// SizeUnavailable with its code. The speed test is read before a permit is taken.
[[nodiscard]] boost::asio::awaitable<std::expected<DownloadEstimate, db::DbError>> download_estimate(
    db::Db& db, const Lookup& lookup, std::uint32_t app_id);

// {"status", ...} with the members of each status in order; a non-finite mbps as null.
[[nodiscard]] nlohmann::ordered_json to_json(const DownloadEstimate& estimate);

}  // namespace crowdsource
