#pragma once
// The speed test's error; failures of its commands are recorded under "speed_test".

#include <cstdint>
#include <string_view>
#include <variant>

#include "db/error.h"

namespace speed_test {

inline constexpr std::string_view kModule = "speed_test";

struct Network {};
struct Status {
    std::uint16_t status = 0;
};
struct Timeout {};
struct NoSamples {};

using SpeedTestError = std::variant<Network, Status, db::DbError, Timeout, NoSamples>;

// "network_error", "cloudflare_error", "db_error", "timeout", "no_samples".
[[nodiscard]] std::string_view error_code(const SpeedTestError& error);

}  // namespace speed_test
