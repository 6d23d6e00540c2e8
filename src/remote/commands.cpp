/*
 * Builds the table that ties each command name to its handler, along with its result type,
 * recording rule and arguments. Handlers that return an awaitable go in through async_row;
 * remote_pair_cancel answers directly and takes its call by reference, so it goes in through
 * sync_row.
 */
#include "remote/commands.h"

#include "remote/remote.h"
#include "runtime/command/invocation.h"

namespace remote {

std::vector<runtime::CommandRow> commands() {
    using runtime::ArgType;
    using runtime::kNeverRecorded;
    // remote_set_enabled's start failure is recorded by the start itself; nothing else here records.
    return {
        runtime::async_row("remote_status", "RemoteStatus", kNeverRecorded, {}, remote_status),
        runtime::async_row("remote_set_enabled", "null", kNeverRecorded, {{"enabled", ArgType::boolean}},
                           remote_set_enabled),
        runtime::async_row("remote_pair_start", "PairingCode", kNeverRecorded, {}, remote_pair_start),
        runtime::sync_row("remote_pair_cancel", "null", kNeverRecorded, {}, remote_pair_cancel),
        runtime::async_row("remote_devices_list", "PairedDevice[]", kNeverRecorded, {}, remote_devices_list),
        runtime::async_row("remote_device_remove", "null", kNeverRecorded, {{"id", ArgType::text}},
                           remote_device_remove),
    };
}

}  // namespace remote
