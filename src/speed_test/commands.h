#pragma once
// The speed-test commands: a run (async) and the newest stored result (sync). Failures are recorded under
// "speed_test".

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "runtime/command/command.h"
#include "runtime/command/command_row.h"
#include "speed_test/speed_test.h"

namespace runtime {
class Invocation;
}

namespace speed_test {

struct Deps {
    runtime::HttpClient& http;
    const runtime::Endpoints& endpoints;
    const runtime::Clock& clock;
    Limits limits{};
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

// db. The SpeedTestResult, or its error's code.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> speed_test_run(Deps deps, runtime::Invocation call);
// db. null or {"mbps","measured_at"}; "db_error".
[[nodiscard]] runtime::Answer speed_test_latest(runtime::Invocation& call);

}  // namespace speed_test
