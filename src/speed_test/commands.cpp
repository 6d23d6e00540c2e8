#include "speed_test/commands.h"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "runtime/command/invocation.h"

// g++ 12 follows asio's coroutine frame allocator into aligned_alloc when a coroutine of this file is inlined
// into another, but not into the matching member operator delete, and calls the pair mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace speed_test {

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    return {
        runtime::async_row(
            "speed_test_run", "SpeedRunResult", kModule, {},
            [deps](runtime::Invocation call) { return speed_test_run(deps, std::move(call)); }),
        runtime::sync_row("speed_test_latest", "SpeedLatest | null", kModule, {}, speed_test_latest),
    };
}

boost::asio::awaitable<runtime::Answer> speed_test_run(Deps deps, runtime::Invocation call) {
    auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(std::move(db.error()));
    }
    const Probe probe{deps.http, deps.endpoints, deps.clock, deps.limits};
    auto result = co_await run(**db, probe);
    if (!result) {
        co_return std::unexpected(runtime::module_failure(std::string(error_code(result.error()))));
    }
    co_return runtime::Answer(to_json(*result));
}

runtime::Answer speed_test_latest(runtime::Invocation& call) {
    auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(std::move(db.error()));
    }
    auto newest = latest(**db);
    if (!newest) {
        return std::unexpected(runtime::module_failure("db_error"));
    }
    return runtime::Answer(to_json(*newest));
}

}  // namespace speed_test
