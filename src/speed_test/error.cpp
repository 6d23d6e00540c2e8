/*
 * Gives each alternative of the error variant a fixed text code through std::visit; an alternative
 * added to the variant without an overload here does not compile, so none goes without a code.
 */
#include "speed_test/error.h"

namespace speed_test {

std::string_view error_code(const SpeedTestError& error) {
    struct Code {
        std::string_view operator()(const Network&) const { return "network_error"; }
        std::string_view operator()(const Status&) const { return "cloudflare_error"; }
        std::string_view operator()(const db::DbError&) const { return "db_error"; }
        std::string_view operator()(const Timeout&) const { return "timeout"; }
        std::string_view operator()(const NoSamples&) const { return "no_samples"; }
    };
    return std::visit(Code{}, error);
}

}  // namespace speed_test
