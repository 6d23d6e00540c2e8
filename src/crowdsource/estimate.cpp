/*
 * Turns a game's crowd-sourced size and the latest speed test into one of four outcomes and writes
 * the outcome as JSON. The path runs from the stored speed test through a shared permit and the
 * API key to the service's answer, and estimate_seconds is needed only when both size and speed
 * are known. The order of the checks decides what is reported when several things are missing: a
 * failed lookup comes before an unknown size, and an unknown size before a missing speed test.
 */
#include "crowdsource/estimate.h"

#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "speed_test/speed_test.h"

// g++ 12 follows asio's coroutine frame allocator into aligned_alloc when a coroutine of this file is inlined
// into another, but not into the matching member operator delete, and calls the pair mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace crowdsource {
namespace {

// Status 404 does not arrive here, because download_estimate handles it first. A kind not named
// below counts as a network error.
std::string_view lookup_failure_code(const morvaine_api::ApiError& error) {
    using Kind = morvaine_api::ApiError::Kind;
    if (error.kind() == Kind::status) {
        return error.http_status() == 401 ? "unauthorized" : "morvaine_error";
    }
    if (error.kind() == Kind::key_store) {
        return "key_store_error";
    }
    if (error.kind() == Kind::no_api_key) {
        return "no_api_key";
    }
    return "network_error";
}

}  // namespace

// For example, 100 Mbit/s gives 100 × 1e6 × 0.125 × 0.85 = 10,625,000 bytes per second, so
// 50,000,000,000 bytes take 4705.88 seconds, returned as 4706.
std::uint64_t estimate_seconds(double mbps, std::uint64_t bytes) {
    const double rate = ((mbps * 1e6) * 0.125) * 0.85;
    // Written as negated comparisons so that NaN, which compares false with everything, also ends
    // here.
    if (!(mbps > 0) || !(rate > 0)) {
        return 0;
    }
    const double seconds = std::round(static_cast<double>(bytes) / rate);
    // Short downloads round down to 0: 1,000,000 bytes at 100 Mbit/s take about 0.09 seconds. An
    // infinite speed ends here too, as the quotient is 0.
    if (std::isnan(seconds) || seconds <= 0) {
        return 0;
    }
    // 2^64 is exactly representable; anything at or above it does not fit.
    if (seconds >= 18446744073709551616.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    // The checks above keep the value in range; converting a double that does not fit would be
    // undefined behaviour.
    return static_cast<std::uint64_t>(seconds);
}

boost::asio::awaitable<std::expected<DownloadEstimate, db::DbError>> download_estimate(db::Db& db,
                                                                                       const Lookup& lookup,
                                                                                       std::uint32_t app_id) {
    auto speed = speed_test::latest(db);
    if (!speed) {
        co_return std::unexpected(std::move(speed.error()));
    }
    // Having no speed test yet is not an error. The value stays empty and is carried into the
    // outcomes that report it.
    std::optional<double> mbps;
    if (*speed) {
        mbps = (*speed)->mbps;
    }
    const auto unavailable = [&](std::string_view reason) {
        return DownloadEstimate(SizeUnavailable{app_id, mbps, std::string(reason)});
    };

    // The permit covers the key lookup as well as the request, and is given up as soon as the
    // service has answered.
    auto permit = co_await lookup.permits.semaphore().acquire();
    auto key = co_await lookup.api_key();
    // Two layers: an error means the key could not be read, an empty value means that there is no
    // key.
    if (!key) {
        co_return unavailable("key_store_error");
    }
    if (!*key) {
        co_return unavailable("no_api_key");
    }
    auto size = co_await lookup.client.fetch_installation_size(std::move(**key), app_id);
    permit.release();
    if (!size) {
        // A 404 is taken as the service having no size for this game, not as a failed lookup, so
        // it gets no reason code.
        if (size.error().kind() == morvaine_api::ApiError::Kind::status &&
            size.error().http_status() == 404) {
            co_return DownloadEstimate(SizeUnknown{app_id, mbps});
        }
        co_return unavailable(lookup_failure_code(size.error()));
    }
    // With two samples the size is withheld and the result looks the same as after a 404; three
    // are enough.
    if (size->sample_count < kMinSamples) {
        co_return DownloadEstimate(SizeUnknown{app_id, mbps});
    }
    if (!mbps) {
        co_return DownloadEstimate(NeedsSpeedTest{app_id, size->size_bytes_median, size->sample_count});
    }
    co_return DownloadEstimate(Ready{app_id, size->size_bytes_median, size->sample_count, *mbps,
                                     estimate_seconds(*mbps, size->size_bytes_median)});
}

nlohmann::ordered_json to_json(const DownloadEstimate& estimate) {
    // One overload for each alternative: std::visit does not compile if a new outcome is added
    // without its own.
    struct Write {
        nlohmann::ordered_json operator()(const Ready& e) const {
            nlohmann::ordered_json out;
            out["status"] = "ready";
            out["app_id"] = e.app_id;
            out["size_bytes"] = e.size_bytes;
            out["sample_count"] = e.sample_count;
            out["mbps"] = speed_test::finite_or_null(e.mbps);
            out["estimate_seconds"] = e.estimate_seconds;
            return out;
        }
        nlohmann::ordered_json operator()(const NeedsSpeedTest& e) const {
            nlohmann::ordered_json out;
            out["status"] = "needs_speed_test";
            out["app_id"] = e.app_id;
            out["size_bytes"] = e.size_bytes;
            out["sample_count"] = e.sample_count;
            return out;
        }
        nlohmann::ordered_json operator()(const SizeUnknown& e) const {
            nlohmann::ordered_json out;
            out["status"] = "size_unknown";
            out["app_id"] = e.app_id;
            // Null stands both for a missing speed test and for a speed that is not finite.
            out["mbps"] = e.mbps ? speed_test::finite_or_null(*e.mbps) : nlohmann::ordered_json(nullptr);
            return out;
        }
        nlohmann::ordered_json operator()(const SizeUnavailable& e) const {
            nlohmann::ordered_json out;
            out["status"] = "size_unavailable";
            out["app_id"] = e.app_id;
            out["mbps"] = e.mbps ? speed_test::finite_or_null(*e.mbps) : nlohmann::ordered_json(nullptr);
            out["reason"] = e.reason;
            return out;
        }
    };
    return std::visit(Write{}, estimate);
}

}  // namespace crowdsource
