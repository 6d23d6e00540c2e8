/*
 * Builds the table that ties each page command to its handler, its typed arguments and the module
 * its failures are recorded under. It also makes the Link that handlers use to reach the debugging
 * endpoint.
 */
#include "steam_cdp/commands.h"

#include "runtime/command/invocation.h"
#include "runtime/http/endpoints.h"

namespace steam_cdp {

// Link is filled by position, so the values must follow its field order: the third limits the
// target-list request, the fourth the WebSocket exchange. The result refers to deps.http and must
// not outlive that client.
Link link(const Deps& deps) {
    return Link{deps.http, deps.endpoints.base(runtime::Endpoint::steam_debug), std::chrono::seconds(5),
                deps.exchange_limit};
}

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    using runtime::ArgType;
    using runtime::async_row;
    using runtime::Invocation;
    using runtime::sync_row;
    // The lambdas copy deps because the rows live on after this call; the references inside the
    // copy still lead to the caller's objects. An argument name must match the one its handler
    // reads, as "enabled" does in steam_direct_set.
    return {
        async_row("steam_direct_status", "DirectStatus", runtime::kNeverRecorded, {},
                  [deps](Invocation call) { return steam_direct_status(deps, std::move(call)); }),
        // The settings write failure records under the settings store's module through the call itself.
        sync_row("steam_direct_set", "null", kModule, {{"enabled", ArgType::boolean}}, steam_direct_set),
        async_row("steam_restart", "null", kModule, {},
                  [deps](Invocation call) { return steam_restart(deps, std::move(call)); }),
        async_row("steam_downloads_get", "DownloadsAnswer", kModule, {},
                  [deps](Invocation call) { return steam_downloads_get(deps, std::move(call)); }),
        async_row("steam_update_start", "null", kModule, {{"appIds", ArgType::u32_list}},
                  [deps](Invocation call) { return steam_update_start(deps, std::move(call)); }),
        async_row("steam_update_pause", "null", kModule, {{"appId", ArgType::u32}},
                  [deps](Invocation call) { return steam_update_pause(deps, std::move(call)); }),
    };
}

}  // namespace steam_cdp
