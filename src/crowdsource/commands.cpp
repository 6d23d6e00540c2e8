/*
 * Connects the three installation-size commands to the submission code. The rows built here route
 * a call to its handler, which takes the database from the call, runs one operation on it and
 * turns the result into JSON. A failure to obtain an input is passed on as it came, while a failed
 * operation is reported as "db_error" without its own detail.
 */
#include "crowdsource/commands.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "runtime/command/invocation.h"

// g++ 12 follows asio's coroutine frame allocator into aligned_alloc when a coroutine of this file is inlined
// into another, but not into the matching member operator delete, and calls the pair mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace crowdsource {

// The lambda holds its own copy of `deps`, but the key cache inside is a reference, so the cache
// must outlive the rows.
std::vector<runtime::CommandRow> commands(const Deps& deps) {
    return {
        runtime::async_row(
            "installation_sizes_submit", "SizesSubmitResult", kModule, {},
            [deps](runtime::Invocation call) { return installation_sizes_submit(deps, std::move(call)); }),
        runtime::sync_row("installation_sizes_opt_out", "null", kModule,
                          {{"optOut", runtime::ArgType::boolean}}, installation_sizes_opt_out),
        runtime::sync_row("installation_sizes_status", "CrowdsourceStatus", kModule, {},
                          installation_sizes_status),
    };
}

// `deps` comes by value so that the coroutine frame owns it: the submitter refers to its client
// across every suspension of the run.
boost::asio::awaitable<runtime::Answer> installation_sizes_submit(Deps deps, runtime::Invocation call) {
    auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(std::move(db.error()));
    }
    const Submitter submitter{deps.client, morvaine_api::api_key_source(deps.key_cache), deps.installed};
    auto summary = co_await submit_sizes(**db, submitter);
    if (!summary) {
        co_return std::unexpected(runtime::module_failure("db_error"));
    }
    co_return runtime::Answer(to_json(*summary));
}

runtime::Answer installation_sizes_opt_out(runtime::Invocation& call) {
    // Both inputs are checked before anything is written, so a bad "optOut" leaves the stored
    // choice as it was.
    auto read = runtime::inputs(call.state<db::Db>("db"), call.boolean("optOut"));
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    auto& [db, opt_out] = *read;
    if (auto set = set_opt_out(*db, opt_out); !set) {
        return std::unexpected(runtime::module_failure("db_error"));
    }
    return runtime::Answer(nullptr);
}

runtime::Answer installation_sizes_status(runtime::Invocation& call) {
    auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(std::move(db.error()));
    }
    auto status = submission_status(**db);
    if (!status) {
        return std::unexpected(runtime::module_failure("db_error"));
    }
    return runtime::Answer(to_json(*status));
}

}  // namespace crowdsource
