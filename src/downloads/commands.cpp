#include "downloads/commands.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "crowdsource/estimate.h"
#include "runtime/command/invocation.h"

// g++ 12 follows asio's coroutine frame allocator into aligned_alloc when a coroutine of this file is inlined
// into another, but not into the matching member operator delete, and calls the pair mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace downloads {

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    return {
        runtime::async_row(
            "download_estimate_get", "DownloadEstimate | null", kModule, {{"appId", runtime::ArgType::u32}},
            [deps](runtime::Invocation call) { return download_estimate_get(deps, std::move(call)); }),
    };
}

boost::asio::awaitable<runtime::Answer> download_estimate_get(Deps deps, runtime::Invocation call) {
    auto read = runtime::inputs(call.u32("appId"), call.state<db::Db>("db"),
                                call.state<crowdsource::LookupPermits>("lookup_permits"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [app_id, db, permits] = *read;
    const crowdsource::Lookup lookup{deps.client, morvaine_api::api_key_source(deps.key_cache), *permits};
    auto estimate = co_await crowdsource::download_estimate(*db, lookup, app_id);
    if (!estimate) {
        co_return std::unexpected(runtime::module_failure("db_error"));
    }
    co_return runtime::Answer(crowdsource::to_json(*estimate));
}

}  // namespace downloads
